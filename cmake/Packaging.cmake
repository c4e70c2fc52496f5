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
set(CPACK_DEBIAN_PACKAGE_SOURCE vorlane)

# With the Python module, a second package, python3-vorlane, holds it (the
# install component "python"); everything else stays in vorlane.
if(VORLANE_PYTHON)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified python)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME vorlane)
  # Each package's description begins with its own synopsis; CPack would put
  # the one summary in front of both, so it is left at CPack's default,
  # which CPack does not put in front.
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vorlane)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The module is built for this interpreter's version, with NumPy's arrays.
  math(EXPR vorlane_python_next "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), \
python3 (<< ${Python_VERSION_MAJOR}.${vorlane_python_next}), python3-numpy")
  string(JOIN "\n" CPACK_DEBIAN_PYTHON_DESCRIPTION
    "Python module drawing shaded parametric surfaces from formulas"
    "Vorlane draws a surface given by three formulas x(r,s), y(r,s), z(r,s)"
    "in a small formula language, shaded and in central perspective."
    ""
    "This package holds the Python 3 module vorlane, which draws the same"
    "pictures as vorlane-render inside the interpreter: a surface's picture"
    "as a NumPy array, its mesh, any of vorlane-render's files, and its"
    "picture in a Jupyter notebook.")
endif()
include(CPack)
