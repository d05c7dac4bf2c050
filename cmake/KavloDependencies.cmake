# Every outside library Kavlo builds against, as imported targets.
find_package(Qt6 6.4 REQUIRED COMPONENTS
    Core Gui Widgets Network Xml Concurrent DBus Multimedia MultimediaWidgets Svg Test)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
# 7.85 brings CURLOPT_PROTOCOLS_STR, which the upload layer sets.
find_package(CURL 7.85 REQUIRED)

pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBWEBP REQUIRED IMPORTED_TARGET libwebp libwebpmux)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LIBSECRET REQUIRED libsecret-1)

set(KAVLO_C_LIBRARIES
    PkgConfig::EXIV2 PkgConfig::LIBRAW PkgConfig::LIBHEIF PkgConfig::TURBOJPEG PkgConfig::LIBJPEG
    PkgConfig::LIBWEBP PkgConfig::LCMS2 PkgConfig::LIBXML2 PkgConfig::FFMPEG PkgConfig::LIBZIP
    OpenSSL::Crypto CURL::libcurl Threads::Threads)

if(KAVLO_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(KAVLO_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
