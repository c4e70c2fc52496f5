# Default torus as SVG with gnuplot 5.4 (gnuplot-nox, svg terminal): the peer of
# `vorlane-render -o torus.svg` for the file's size: the default torus's surface, grid
# (81 x 21 points), view and lighting, 500 x 500.
# Run: gnuplot -e "out='torus.svg'" torus_svg.gp
if (!exists("out")) out = 'torus_gnuplot.svg'
set terminal svg size 500,500
set output out

set parametric
set urange [0:6.28]          # r
set vrange [3.14:6.28]       # s
set samples 81,21
set isosamples 81,21
set view 65,30,1.6
set view equal xyz
set pm3d depthorder
set pm3d lighting primary 0.5 specular 0.3
unset colorbox
unset key
unset border
unset tics

splot sin(u)*(4+2*cos(v)), cos(u)*(4+2*cos(v)), 2*sin(v) with pm3d fillcolor rgb "#d09040"
