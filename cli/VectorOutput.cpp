#include "VectorOutput.h"

int WriteVectorOutput(const std::string& Path, TVectorFormat Format, const PanelTexts& Texts,
                      const TRenderSettings& Settings) {
    // The view holds the window mapping of the picture's size; nothing is painted into it.
    TDraw3D view;
    view.SetViewSize(Settings.Width, Settings.Height);
    ConsoleHost host;
    TVectorPicture picture(Format, Settings.Width, Settings.Height);
    if (!WalkPaint(view, Texts, host, Settings, [&](const TPaintedPolygon& p) { picture.Add(p); })) return host.Status;
    const auto write = [&](TByteSink& sink) { return picture.WriteTo(sink); };
    if (const auto failed = WriteOutput(Path, write)) return WriteError(Path, *failed);
    return Written;
}
