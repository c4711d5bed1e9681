# The EGL implementation over GLX and Xlib, and the checker support exports.
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApiContexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApiDisplays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApiProvider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApiSurfaces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Attribute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurrentContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EGLImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Extensions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Surface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadLocalData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vorn_emulator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/Platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PlatformConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PlatformContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PlatformDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PlatformPBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PlatformPixmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PlatformWindow.cpp)
# EGL images: the manager, the sources, the image instance and the copy helper.
target_sources(vorn_emulator_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/imagekhr/ImageManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imagekhr/ImageKhrInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imagekhr/ImageKhrSources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imagekhr/ImageKhrGlesHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PixmapImageSource.cpp)
