# OpenCV's core and image-processing modules, and no other: ScanBench's page analysis runs on them, and
# ImgTuner's tests and benchmark use them as the reference for their pixel operations.
find_path(PS_OPENCV_INCLUDE opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(PS_OPENCV_CORE opencv_core REQUIRED)
find_library(PS_OPENCV_IMGPROC opencv_imgproc REQUIRED)
add_library(opencv_core_imgproc INTERFACE IMPORTED GLOBAL)
target_include_directories(opencv_core_imgproc SYSTEM INTERFACE ${PS_OPENCV_INCLUDE})
target_link_libraries(opencv_core_imgproc INTERFACE ${PS_OPENCV_IMGPROC} ${PS_OPENCV_CORE})
