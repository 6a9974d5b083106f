# SPDX-License-Identifier: GPL-3.0-or-later
# One INTERFACE target carries the language standard, warnings and defines.
add_library(ot_options INTERFACE)
target_compile_features(ot_options INTERFACE cxx_std_20)
set_target_properties(ot_options PROPERTIES INTERFACE_CXX_EXTENSIONS OFF)
target_compile_options(ot_options INTERFACE -Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor
  -Woverloaded-virtual -Wcast-qual)
# GoogleTest's parameterised tests shadow on purpose: targets with the
# OT_TEST property set go without -Wshadow.
target_compile_options(ot_options INTERFACE $<$<NOT:$<BOOL:$<TARGET_PROPERTY:OT_TEST>>>:-Wshadow>)
if(OT_WERROR)
  target_compile_options(ot_options INTERFACE -Werror)
endif()
target_compile_definitions(ot_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  OT_VERSION_TEXT="${PROJECT_VERSION}")
if(OT_SANITIZE)
  target_compile_options(ot_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(ot_options INTERFACE -fsanitize=address,undefined)
endif()
if(OT_BUILD_FUZZ)
  # Instrument every library for coverage; only the fuzz targets link libFuzzer.
  target_compile_options(ot_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(ot_options INTERFACE -fsanitize=address,undefined)
endif()
