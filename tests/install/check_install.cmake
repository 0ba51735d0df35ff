# Installs the build into a fresh prefix, checks what landed where, and builds and runs a small
# program against the installed level library with find_package(rovib) and with pkg-config.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCONFIG=... -DCXX=... -DGENERATOR=...
#         -DVERSION=...
#         -P check_install.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}: ${status}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})
message(STATUS "installed into ${prefix}:\n${out}")

# What goes where: the programs in bin, the library and its package in lib, the public headers
# alone under include/rovib, the module of morse-input in lib/rovib, the documents together.
file(GLOB_RECURSE libraries RELATIVE ${prefix} ${prefix}/lib*/librovib_levels.*)
file(GLOB headers RELATIVE ${prefix}/include/rovib ${prefix}/include/rovib/*)
file(GLOB_RECURSE all_headers RELATIVE ${prefix} ${prefix}/*.h ${prefix}/*.hpp)
foreach(wanted bin/rovib bin/morse-input bin/plot-level lib/rovib/rovib_morse.py
               share/man/man1/rovib.1 share/doc/rovib/guide.md share/doc/rovib/python.md
               share/doc/rovib/forms.md share/doc/rovib/NEWS)
  if(NOT EXISTS ${prefix}/${wanted})
    message(FATAL_ERROR "not installed: ${wanted}")
  endif()
endforeach()
if(EXISTS ${prefix}/bin/rovib_morse.py)
  message(FATAL_ERROR "rovib_morse.py is installed in bin/")
endif()
if(NOT libraries)
  message(FATAL_ERROR "librovib_levels is not installed")
endif()
list(SORT headers)
if(NOT headers STREQUAL "isotopes.h;levels.h;overlap.h;processors.h;rkr.h")
  message(FATAL_ERROR "include/rovib holds ${headers}, not the public headers alone")
endif()
list(FILTER all_headers EXCLUDE REGEX "^include/rovib/")
if(all_headers)
  message(FATAL_ERROR "headers installed outside include/rovib: ${all_headers}")
endif()

# find_package(rovib) -> rovib::levels.
set(build ${WORK_DIR}/consumer)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/consumer -B ${build} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${CONFIG} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${build} --config ${CONFIG})
file(GLOB_RECURSE consumer ${build}/consumer)
run(${consumer})
message(STATUS "find_package(rovib): ${out}")
# The version file takes the same major version up to this one, and no other.
string(REGEX MATCH "^[0-9]+" major ${VERSION})
math(EXPR next "${major} + 1")
math(EXPR before "${major} - 1")
foreach(asked ${major}.0 ${VERSION} ${next}.0 ${before}.9)
  set(PACKAGE_FIND_VERSION ${asked})
  string(REPLACE "." ";" parts ${asked})
  list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
  include(${prefix}/lib/cmake/rovib/rovibConfigVersion.cmake)
  list(APPEND compatible "${asked}:${PACKAGE_VERSION_COMPATIBLE}")
endforeach()
if(NOT compatible STREQUAL "${major}.0:TRUE;${VERSION}:TRUE;${next}.0:FALSE;${before}.9:FALSE")
  message(FATAL_ERROR "rovib ${PACKAGE_VERSION}, compatible with ${compatible}")
endif()

# pkg-config, where it is installed.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  run(${PKG_CONFIG} --modversion rovib)
  string(STRIP "${out}" version)
  run(${PKG_CONFIG} --cflags --libs rovib)
  separate_arguments(flags UNIX_COMMAND "${out}")
  run(${CXX} -std=c++17 ${SOURCE_DIR}/consumer/main.cpp ${flags} -o ${WORK_DIR}/pc-consumer)
  set(ENV{LD_LIBRARY_PATH} ${prefix}/lib) # a shared library, which no run path names here
  run(${WORK_DIR}/pc-consumer)
  message(STATUS "pkg-config (rovib ${version}): ${out}")
else()
  message(STATUS "pkg-config is not installed: rovib.pc not tried")
endif()

# The installed rovib-levels runs where it is (a shared level library found beside bin/).
if(EXISTS ${prefix}/bin/rovib-levels)
  unset(ENV{LD_LIBRARY_PATH})
  run(${prefix}/bin/rovib-levels --version)
endif()

# The installed morse-input finds its module in lib/rovib.
find_program(PYTHON3 python3)
if(PYTHON3)
  run(${prefix}/bin/morse-input co --v 1)
endif()
