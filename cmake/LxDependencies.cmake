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

# OpenCV's DNN module runs the PP-OCR models (src/ocr/ppocr). Debian's -dev packages of the three
# modules ship neither a CMake package nor a pkg-config file (those come with libopencv-dev, all
# of OpenCV), so the headers and libraries are found directly.
find_path(LX_OPENCV_INCLUDE opencv2/dnn.hpp PATH_SUFFIXES opencv4 REQUIRED)
add_library(LxOpenCV INTERFACE IMPORTED)
foreach(_lx_cv core imgproc dnn)
    find_library(LX_OPENCV_${_lx_cv} opencv_${_lx_cv} REQUIRED)
    target_link_libraries(LxOpenCV INTERFACE ${LX_OPENCV_${_lx_cv}})
endforeach()
target_include_directories(LxOpenCV SYSTEM INTERFACE ${LX_OPENCV_INCLUDE})
