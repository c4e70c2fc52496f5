// The window of the picture plane a picture shows (x left, x right, y bottom,
// and y top derived from them): fitted to the surface as the eye sees it,
// zoomed about a point, or widened with the picture at the same scale. Each
// gives the four field texts; y top follows the other three as the panel
// derives it.
#pragma once

#include <optional>
#include <string>

#include "Fields.h"
#include "Settings.h"

struct TWindowTexts {
    std::string X1, X2, Y1, Y2;
};

// How much of the picture a fitted surface fills, along its tighter side.
inline constexpr double FitShare = 0.9;
// Fitting samples the settings' grid, at most this many steps each way: the
// outline of a finer grid's surface differs from it by a sliver.
inline constexpr int FitMaxColumns = 400, FitMaxCells = 100;

// The window in which the surface of Texts, seen from the eye of Texts,
// fills FitShare of a Settings.Width x Settings.Height picture along one
// side and is centred along both; with the box or the axes, the surface's
// box (reaching to the last ticks) is framed with it, and the picture's
// margins for the labels stay free, as a run shrinks the window into what
// they leave. Points where a formula is undefined and
// points behind the eye are left out. Nothing when no point is left, or
// when the fields cannot be read, a formula does not compile or a fault
// arises: the run says why.
std::optional<TWindowTexts> FitWindow(const PanelTexts& Texts, const TRenderSettings& Settings);

// The window zoomed by ZoomFactor per wheel notch (Notches > 0 brings it
// closer: a smaller window) about the plane point under the picture's
// pixel position (Px, Py) of a Width x Height picture, which stays where
// it is. Nothing when the edges are not numbers or the zoom would leave the
// range where the window's edges can be told apart.
std::optional<TWindowTexts> ZoomWindow(const PanelTexts& Texts, double Px, double Py, int Width, int Height,
                                       int Notches);

// The window of a picture resized from OldWidth x OldHeight to NewWidth x
// NewHeight that keeps the scale: the bottom left corner stays, x right
// moves with the width, y top follows the height. Nothing when the edges
// are not numbers.
std::optional<TWindowTexts> ResizedWindow(const PanelTexts& Texts, int OldWidth, int OldHeight, int NewWidth,
                                          int NewHeight);

void ApplyWindow(const TWindowTexts& Window, PanelTexts& Texts);

// An edge as its field shows it: four significant digits of the window's
// Width, no more decimals than those need ("-7.1", "0.01234", "250").
std::string EdgeText(double Value, double Width);
