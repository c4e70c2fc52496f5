# The Debian package, made by `cpack` in a build configured with
# CMAKE_INSTALL_PREFIX=/usr; scripts/package does both and checks the result.
# Its version is the project's; its dependencies are computed from the
# programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlane)
set(CPACK_PACKAGE_CONTACT "${VORLANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draws shaded parametric surfaces from formulas")
# Lines as the package shows them (CPack does not wrap them); an empty one
# parts two paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Vorlane draws a surface given by three formulas x(r,s), y(r,s), z(r,s)"
  "in a small formula language, shaded and in central perspective, from the"
  "angles of the eye and of the light and three lighting coefficients."
  ""
  "The window program vorlane turns and zooms the surface with the mouse"
  "and comes with eight classic example surfaces. The command vorlane-render"
  "draws the same pictures without a window and writes the sampled surface"
  "as a mesh.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
