# Helpers that give every deliverable, stand-in, test and fuzzer the same shape.

# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt, so new areas
# and tools join the build without touching a shared list. With PLATFORM_TREE (tools and fuzzers),
# the platform-only tree takes only the folders whose CMakeLists.txt says "PS_PLATFORM_TREE": those
# that need nothing but the platform stand-ins.
function(ps_add_subdirectories)
  cmake_parse_arguments(ARG "PLATFORM_TREE" "" "" ${ARGN})
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    set(list_file ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${list_file})
      set(marker "")
      if(ARG_PLATFORM_TREE)
        file(STRINGS ${list_file} marker REGEX "PS_PLATFORM_TREE")
        if(PS_PLATFORM_ONLY AND NOT marker)
          continue()
        endif()
      endif()
      add_subdirectory(${child})
      if(marker)
        # Platform tools and their tests also run in the thread-sanitizer tree; fuzz replays do not.
        get_property(targets DIRECTORY ${child} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
          get_target_property(corpus ${target} PS_FUZZ_CORPUS)
          if(NOT corpus)
            set_property(GLOBAL APPEND PROPERTY PS_TSAN_TARGETS ${target})
          endif()
        endforeach()
      endif()
    endif()
  endforeach()
endfunction()

# ps_platform_library(<area> SOURCES ... [LIBS ...])
# One shared library per platform area, named platform_<area>, so that a process has one handle
# table, one last error, one clock and one debug sink even when deliverables are loaded apart.
function(ps_platform_library area)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(platform_${area} SHARED ${ARG_SOURCES})
  # Once loaded, never unloaded: a module that pulled it in may be freed, but the process keeps its
  # windows, handles and the objects they own until it ends.
  target_link_options(platform_${area} PRIVATE LINKER:-z,nodelete)
  target_include_directories(platform_${area} PUBLIC ${PROJECT_SOURCE_DIR}/platform/include)
  target_link_libraries(platform_${area} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  add_library(platform::${area} ALIAS platform_${area})
endfunction()

# ps_module(<target> WINNAME <windows file name> SOURCES ... [LIBS ...])
# A deliverable library. It is loaded at run time by its Windows file name: the file on disk is
# that name followed by ".so". Only the extern "C" exports leave it (hidden visibility).
function(ps_module target)
  cmake_parse_arguments(ARG "" "WINNAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${ARG_WINNAME}" SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # C++ names stay inside even where the compiler gives them default visibility (templates of the
  # standard library, which declares its namespace visible; type descriptions a sanitizer emits).
  target_link_options(${target} PRIVATE LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/module_exports.map)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/module_exports.map)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  # clang links its sanitizer runtimes into programs only: a sanitized module leaves the runtime's
  # symbols to the program that loads it.
  if(NOT (SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# ps_program(<target> WINNAME <windows file name> SOURCES ... [LIBS ...])
# A deliverable program; it keeps its Windows file name ("StatusWatch.exe") on disk.
function(ps_program target)
  cmake_parse_arguments(ARG "" "WINNAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "${ARG_WINNAME}")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
endfunction()

# ps_placeholder_program(<target> WINNAME <name>): a program that is not built yet says so and exits 1.
function(ps_placeholder_program target)
  cmake_parse_arguments(ARG "" "WINNAME" "" ${ARGN})
  ps_program(${target} WINNAME ${ARG_WINNAME} SOURCES ${PROJECT_SOURCE_DIR}/cmake/placeholder_main.cpp)
  target_compile_definitions(${target} PRIVATE PS_PROGRAM_NAME="${ARG_WINNAME}")
endfunction()

# _ps_unity_units(<target> <sources variable>): replaces the C++ sources in the list by units that
# include them eight at a time. Unlike CMake's own unity build, a unit names its sources by their path
# from the unit's folder, so the unit's text is the same in every clone of the checkout, and a clone in
# another folder finds the unit in the compiler cache.
function(_ps_unity_units target sources_var)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.unity)
  set(kept "")
  set(units "")
  set(text "")
  set(count 0)
  foreach(source IN LISTS ${sources_var})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT path MATCHES "\\.cpp$")
      list(APPEND kept ${source})
      continue()
    endif()
    file(RELATIVE_PATH from_unit ${dir} ${path})
    string(APPEND text "#include \"${from_unit}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR full "${count} % 8")
    if(full EQUAL 0)
      list(LENGTH units index)
      file(GENERATE OUTPUT ${dir}/unit_${index}.cpp CONTENT "${text}")
      list(APPEND units ${dir}/unit_${index}.cpp)
      set(text "")
    endif()
  endforeach()
  if(text)
    list(LENGTH units index)
    file(GENERATE OUTPUT ${dir}/unit_${index}.cpp CONTENT "${text}")
    list(APPEND units ${dir}/unit_${index}.cpp)
  endif()
  set_source_files_properties(${units} PROPERTIES GENERATED TRUE)
  set(${sources_var} ${units} ${kept} PARENT_SCOPE)
endfunction()

# ps_test(<target> SOURCES ... [LIBS ...] [LABELS ...] [TEST_PREFIX prefix] [OPTIMISED])
# A GoogleTest program whose suites are registered with CTest one by one (named prefix + suite), each
# suite's cases run in one process: see ps_test_suites.cmake.
function(ps_test target)
  cmake_parse_arguments(ARG "OPTIMISED" "TEST_PREFIX" "SOURCES;LIBS;LABELS" ${ARGN})
  # A test source is small beside the GoogleTest headers it parses and the templates it instantiates,
  # so a test program's sources are compiled a few at a time as one unit.
  if(PS_UNITY_TESTS)
    _ps_unity_units(${target} ARG_SOURCES)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # In the sanitizer trees (Debug) the test sources themselves are not optimised: their expansions of
  # the assertion macros, instrumented, cost the optimiser more than all the code under test, which is
  # built in its libraries with the tree's own level. OPTIMISED keeps the tree's level for tests whose
  # own code does pixel work (references drawn and compared pixel by pixel).
  if(NOT ARG_OPTIMISED)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # The suites are listed by the program itself once it is built; CTest reads the list through a file
  # of our own, which stands in a "not built" test while the program is missing.
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  string(REPLACE ";" "," labels "${ARG_LABELS}")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${suites_file}
    COMMAND ${CMAKE_COMMAND} -D TEST_TARGET=${target} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
            -D TEST_PREFIX=${ARG_TEST_PREFIX}
            -D TEST_LABELS=${labels} -D TEST_TIMEOUT=300 -D TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}
            -D CTEST_FILE=${suites_file} -P ${PROJECT_SOURCE_DIR}/cmake/ps_test_suites.cmake
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${suites_file}\")\n  include(\"${suites_file}\")\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  if("platform" IN_LIST ARG_LABELS OR "threads" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY PS_TSAN_TARGETS ${target})
  endif()
endfunction()

# The thread-sanitizer tree builds only what its tests run: the tests labelled "platform" or
# "threads", the platform tools, and what those name with add_dependencies (the modules and programs
# a test loads or starts at run time).
function(ps_add_tsan_target)
  get_property(tests GLOBAL PROPERTY PS_TSAN_TARGETS)
  add_custom_target(tsan_tests)
  if(tests)
    add_dependencies(tsan_tests ${tests})
  endif()
endfunction()

# ps_fuzz(<target> SOURCES ... [LIBS ...] CORPUS <folder>)
# A replay program that feeds every file of the committed seed corpus to LLVMFuzzerTestOneInput,
# registered as the CTest test <target>.replay with label "fuzz". With FUZZ=ON (clang, every library
# built with -fsanitize=fuzzer-no-link) the target's sources are compiled once, as the object library
# <target> (so per-target compile settings go on <target> in both modes), and linked twice: into the
# libFuzzer program, whose file is still named <target>, and into the replay program <target>_replay.
# One tree then serves the tests, the seed replays and the fuzzing runs.
function(ps_fuzz target)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET ps_fuzz_replay_main)
    add_library(ps_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  if(FUZZ)
    add_library(${target} OBJECT ${ARG_SOURCES})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    add_executable(${target}_fuzzer)
    set_target_properties(${target}_fuzzer PROPERTIES OUTPUT_NAME ${target})
    target_link_libraries(${target}_fuzzer PRIVATE ${target})
    target_link_options(${target}_fuzzer PRIVATE -fsanitize=fuzzer)
    add_executable(${target}_replay $<TARGET_OBJECTS:ps_fuzz_replay_main>)
    target_link_libraries(${target}_replay PRIVATE ${target})
    set(fuzzer ${target}_fuzzer)
    set(replay ${target}_replay)
    set(programs ${target} ${fuzzer} ${replay})
  else()
    add_executable(${target} ${ARG_SOURCES} $<TARGET_OBJECTS:ps_fuzz_replay_main>)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    set(fuzzer ${target})
    set(replay ${target})
    set(programs ${target})
  endif()
  add_test(NAME ${target}.replay COMMAND ${replay} ${ARG_CORPUS})
  set_tests_properties(${target}.replay PROPERTIES LABELS fuzz)
  set_property(GLOBAL APPEND PROPERTY PS_FUZZ_TARGETS ${target})
  foreach(program IN LISTS programs)
    set_property(TARGET ${program} PROPERTY PS_FUZZ_CORPUS ${ARG_CORPUS})
  endforeach()
  set_property(TARGET ${target} PROPERTY PS_FUZZ_PROGRAM ${fuzzer})
  set_property(TARGET ${target} PROPERTY PS_FUZZ_REPLAY ${replay})
endfunction()

# The fuzz tree's one list of what to run: the target "fuzz_targets" builds every ps_fuzz program
# (libFuzzer program and replay), and fuzz_targets.tsv names each one's libFuzzer program and seed
# corpus (target, program, corpus; a tab between), so a new target joins the fuzz runs without
# editing a script.
function(ps_add_fuzz_list)
  get_property(targets GLOBAL PROPERTY PS_FUZZ_TARGETS)
  add_custom_target(fuzz_targets)
  set(lines "")
  foreach(target IN LISTS targets)
    get_target_property(program ${target} PS_FUZZ_PROGRAM)
    get_target_property(replay ${target} PS_FUZZ_REPLAY)
    add_dependencies(fuzz_targets ${program} ${replay})
    get_target_property(corpus ${target} PS_FUZZ_CORPUS)
    string(APPEND lines "${target}\t$<TARGET_FILE:${program}>\t${corpus}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz_targets.tsv CONTENT "${lines}")
endfunction()

# Files a resource script may name: everything beside it, so an edited bitmap rebuilds the pack.
function(_ps_resource_inputs script out)
  get_filename_component(folder ${script} DIRECTORY)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${folder}/*)
  set(${out} ${inputs} PARENT_SCOPE)
endfunction()

# add_resource_module(<target> <windows file name> <script> [DESTINATION <folder>])
# A resource-only module compiled from a resource script by rescomp. It is found by the loader rule
# like any module: "UiDemoRes.dll" is the file "UiDemoRes.dll.so", by default beside the programs.
function(add_resource_module target winname script)
  cmake_parse_arguments(ARG "" "DESTINATION" "" ${ARGN})
  get_filename_component(script ${script} ABSOLUTE)
  if(NOT ARG_DESTINATION)
    set(ARG_DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endif()
  set(pack ${ARG_DESTINATION}/${winname}.so)
  _ps_resource_inputs(${script} inputs)
  add_custom_command(OUTPUT ${pack}
    COMMAND rescomp ${script} -o ${pack}
    DEPENDS rescomp ${inputs}
    COMMENT "Compiling resources ${winname}")
  add_custom_target(${target} ALL DEPENDS ${pack})
  set_target_properties(${target} PROPERTIES PACK_FILE ${pack})
endfunction()

# target_resources(<target> <script>)
# Embeds a compiled resource script as the program's or library's own resources (FindResourceW with
# its own module handle, or null for a program), through two exported data symbols.
function(target_resources target script)
  get_filename_component(script ${script} ABSOLUTE)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  _ps_resource_inputs(${script} inputs)
  add_custom_command(OUTPUT ${source}
    COMMAND rescomp ${script} --source ${source}
    DEPENDS rescomp ${inputs}
    COMMENT "Embedding resources of ${target}")
  target_sources(${target} PRIVATE ${source})
  # Every program and module with resources defines the same two symbols, found per module by name;
  # AddressSanitizer would take a program and a module it loads for one global defined twice. The
  # pack is constant data: it needs no checking.
  if(SANITIZE MATCHES "address")
    set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=address")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=ps_resource_pack"
                                          "LINKER:--export-dynamic-symbol=ps_resource_pack_size")
  endif()
endfunction()
