# Every outside library the engine uses, as imported targets.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(ALUT REQUIRED IMPORTED_TARGET freealut)
pkg_check_modules(VORBISIDEC REQUIRED IMPORTED_TARGET vorbisidec)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(FFI REQUIRED IMPORTED_TARGET libffi)

find_library(GIF_LIBRARY gif REQUIRED)
find_library(BOX2D_LIBRARY box2d REQUIRED)

# HLSL shaders: glslang's HLSL front end to SPIR-V, SPIRV-Cross to GLSL.
set(SHADER_TRANSLATION_LIBRARIES "")
foreach(lib glslang MachineIndependent GenericCodeGen OSDependent HLSL OGLCompiler SPIRV SPIRV-Tools-opt SPIRV-Tools
            glslang-default-resource-limits spirv-cross-glsl spirv-cross-core)
  find_library(TQ_LIB_${lib} NAMES lib${lib}.a ${lib} REQUIRED)
  list(APPEND SHADER_TRANSLATION_LIBRARIES ${TQ_LIB_${lib}})
endforeach()
