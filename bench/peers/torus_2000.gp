# The default torus at 2000 x 2000 pixels on a 320 x 80 grid, rendered by gnuplot 5.4
# (gnuplot-nox, pngcairo terminal): the peer of
#   vorlane-render --size 2000x2000 --grid 320x80 --smooth 3 -o torus.png
# the default torus's surface, elevation and lighting, 321 x 81 grid points.
# Run: gnuplot -e "out='torus.png'" bench/peers/torus_2000.gp
if (!exists("out")) out = 'torus_2000_gnuplot.png'
set terminal pngcairo size 2000,2000
set output out

set parametric
set urange [0:6.28]          # r
set vrange [3.14:6.28]       # s
# 320 steps of r x 80 steps of s = 321 x 81 grid points.
set samples 321,81
set isosamples 321,81

# set view rot_x, rot_z: an elevation of 25 degrees is rot_x = 90 - 25 = 65,
# the horizontal angle of 30 degrees rot_z = 30.
set view 65,30,1.6
set view equal xyz

set pm3d depthorder
set pm3d lighting primary 0.5 specular 0.3
unset colorbox
unset key
unset border
unset tics

splot sin(u)*(4+2*cos(v)), cos(u)*(4+2*cos(v)), 2*sin(v) with pm3d fillcolor rgb "#d09040"
