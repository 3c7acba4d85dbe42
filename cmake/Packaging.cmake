# `cpack -G DEB` in the build folder: a Debian package of what `cmake --install`
# installs, its dependencies on shared libraries found by dpkg-shlibdeps.
set(LCR_PACKAGE_MAINTAINER "lcrdesk maintainers <maintainers@lcrdesk.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lcrdesk)
set(CPACK_PACKAGE_CONTACT ${LCR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop companion for handheld LCR meters")
set(CPACK_PACKAGE_DESCRIPTION
  "lcrdesk talks to one handheld LCR meter over its USB serial port, shows the live
reading on a panel laid out like the meter's own display, lets the operator change
what and how the meter measures, and keeps daily logs. lcrdesk-log records the
readings to CSV or JSON lines without a window. lcrdesk-sim plays a meter on a
pseudo-terminal for use without hardware.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LCR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window asks for a CJK font for its Chinese texts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-wqy-microhei)
include(CPack)
