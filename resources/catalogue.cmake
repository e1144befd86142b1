# SPDX-License-Identifier: GPL-3.0-or-later
# The satellite catalogue's string table: catalogue.txt is compiled into a C++
# source at build time by MakeStringTable, built here for the host.

add_executable(MakeStringTable ${PROJECT_SOURCE_DIR}/tools/catalogue/MakeStringTable.cpp)

# orbelon_add_string_table(TARGET target INPUT text-file NAME symbol)
# Compiles INPUT into a source defining `const StringTable NAME` and adds it to
# TARGET, which may live in another directory.
function(orbelon_add_string_table)
  cmake_parse_arguments(ARG "" "TARGET;INPUT;NAME" "" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND MakeStringTable ${ARG_INPUT} ${out} ${ARG_NAME}
    DEPENDS MakeStringTable ${ARG_INPUT}
    COMMENT "Compiling string table ${ARG_INPUT}"
    VERBATIM)
  add_custom_target(${ARG_NAME}_source DEPENDS ${out})
  set_source_files_properties(${out}
    DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} TARGET_DIRECTORY ${ARG_TARGET}
    PROPERTIES GENERATED TRUE SKIP_AUTOGEN TRUE)
  target_sources(${ARG_TARGET} PRIVATE ${out})
  add_dependencies(${ARG_TARGET} ${ARG_NAME}_source)
endfunction()

orbelon_add_string_table(TARGET orbelon_classic
  INPUT ${CMAKE_CURRENT_SOURCE_DIR}/catalogue.txt
  NAME OrbelonProgramStrings)
