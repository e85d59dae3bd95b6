# One place sets the compiler flags of every target of the project.

function(rollkit_target_flags target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wmissing-declarations
    -Wconversion)
  # clang's -Wconversion also warns of every signed index, which g++'s does
  # not: the one set of warnings is g++'s.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wno-sign-conversion)
  endif()
  if(ROLLKIT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(ROLLKIT_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    # Compiled for size: the program's resident memory is mostly the pages of
    # its code that a run touches, and -Os halves them (bench/README.md),
    # while no screen or file operation is bound by the speed of its code.
    target_compile_options(${target} PRIVATE -Os)
    # The hardening flags Debian builds its packages with.
    target_compile_options(${target} PRIVATE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fPIE)
    target_link_options(${target} PRIVATE -pie -Wl,-z,relro -Wl,-z,now)
  endif()
endfunction()

# A library made of every .cpp file of the calling folder.
function(rollkit_folder_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/([a-z]+_)?main\\.cpp$")
  if(NOT sources)
    # A folder whose code is still headers only gets an empty unit to build.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(sources ${empty})
  endif()
  add_library(${name} STATIC ${sources})
  rollkit_folder_headers(${name})
  rollkit_target_flags(${name})
endfunction()

# Makes the headers of the calling folder, and only those, visible to the
# library `name` and to whatever links it, under their usual names
# ("tv/terminal/terminal.h"). The whole of src/ is on no include path: the
# build tree gets one include root per library holding a link to the
# library's own folder, so an include of a library that is not linked fails
# to compile instead of going unseen. A folder that holds other libraries'
# folders (tv holds tv/core, tv/terminal and tv/stream) shows them too, which
# is harmless because it links them.
function(rollkit_folder_headers name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
endfunction()

# A test program made of every *_test.cpp file of the calling folder.
function(rollkit_folder_tests name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  rollkit_target_flags(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ROLLKIT_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()
