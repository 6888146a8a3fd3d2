# The browser build (emscripten, through scripts/web.sh): the libraries come from the folder that
# scripts/web-libs.sh fills from Debian's sources, EGL and GL from emscripten itself. They are
# given the target names of the desktop's packages, so the folders' lists stay as they are.
set(KALTO_WEB_LIBS "" CACHE PATH "Libraries built for the browser (scripts/web-libs.sh)")
set(KALTO_WEB_DATA "" CACHE PATH "The game's Data folder of a native build (pack, sounds, icon)")
if(NOT EXISTS ${KALTO_WEB_LIBS}/lib/libpng16.a)
  message(FATAL_ERROR "No libraries for the browser in \"${KALTO_WEB_LIBS}\": run scripts/web.sh")
endif()

function(kalto_web_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(lib ${ARGN})
    list(APPEND libs ${KALTO_WEB_LIBS}/lib/${lib})
  endforeach()
  target_link_libraries(${name} INTERFACE ${libs})
  target_include_directories(${name} INTERFACE ${KALTO_WEB_LIBS}/include)
endfunction()
kalto_web_library(PkgConfig::ZLIB libz.a)
kalto_web_library(PkgConfig::PNG libpng16.a libz.a)
kalto_web_library(JPEG::JPEG libjpeg.a)
kalto_web_library(PkgConfig::FREETYPE libfreetype.a libz.a)
target_include_directories(PkgConfig::FREETYPE INTERFACE ${KALTO_WEB_LIBS}/include/freetype2)
kalto_web_library(PkgConfig::EGL)
kalto_web_library(PkgConfig::GLES1)
set(LIB3DS_LIBRARY ${KALTO_WEB_LIBS}/lib/lib3ds.a)
set(LIB3DS_INCLUDE_DIR ${KALTO_WEB_LIBS}/include)
# No threads: a page served without isolation headers has no shared memory. The hint's search
# runs in a worker of its own instead.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
set(Threads_FOUND TRUE)
set(CMAKE_THREAD_LIBS_INIT "")

# What every program of the browser build is linked with. The node tests read their files from
# the memory file system like the page.
add_compile_options(-sDISABLE_EXCEPTION_CATCHING=1)
add_link_options(-sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432)
set(KALTO_WEB_OUT ${CMAKE_BINARY_DIR}/web)
file(MAKE_DIRECTORY ${KALTO_WEB_OUT})
