# SPDX-License-Identifier: GPL-3.0-or-later
# One static library per source folder. Each library sees the headers of its own
# folder and of the libraries it links, nothing else: its include directory holds
# one link named after the folder, and a library's PUBLIC include directories reach
# only the targets that link it. So an include against the layer order
# (platform, classic, settings, geo, catalogue, tuner -> reception, readout ->
# remote, controls -> pointing -> app) does not build.
function(orbelon_layer target folder)
  add_library(${target} STATIC ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${dir})
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
