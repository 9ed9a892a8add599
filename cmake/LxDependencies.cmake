# Every library here is required: the program never checks for one at run time.
set(CMAKE_AUTOMOC ON)
find_package(Qt6 6.2 REQUIRED COMPONENTS Core Gui Widgets)
find_package(PkgConfig REQUIRED)

# libzip's CMake package is broken on Debian 12, so take it through pkg-config.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LEPTONICA REQUIRED IMPORTED_TARGET lept)
pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
find_package(pugixml REQUIRED)
find_package(MuPDF REQUIRED)
