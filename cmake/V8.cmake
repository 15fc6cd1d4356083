# The JavaScript engine of document scripts: V8 10.2 from Debian's libnode108 and libnode-dev,
# which scripts/setup unpacks into a private prefix (they are never installed: Debian's libnode
# conflicts with the machine's own Node.js). Defines the imported target Zelk::V8.
#
# This libnode is built without pointer compression, the sandbox and 31-bit Smis (its
# include/node/config.gypi says so), so none of the V8 defines for them is set: the headers'
# defaults match it. The machine's own /usr/include/node belongs to another V8; compiling against
# it links and then crashes, so it is refused.
if(TARGET Zelk::V8)
    return()
endif()

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(ZELK_V8_DEFAULT_PREFIX "$ENV{XDG_CACHE_HOME}/zelk-pdf/v8")
else()
    set(ZELK_V8_DEFAULT_PREFIX "$ENV{HOME}/.cache/zelk-pdf/v8")
endif()
if(DEFINED ENV{ZELK_V8_PREFIX} AND NOT "$ENV{ZELK_V8_PREFIX}" STREQUAL "")
    set(ZELK_V8_DEFAULT_PREFIX "$ENV{ZELK_V8_PREFIX}")
endif()
set(ZELK_V8_PREFIX "${ZELK_V8_DEFAULT_PREFIX}" CACHE PATH
    "Folder into which scripts/setup unpacked libnode108 and libnode-dev")

find_path(ZELK_V8_INCLUDE_DIR v8-version.h PATHS "${ZELK_V8_PREFIX}/usr/include/node" NO_DEFAULT_PATH)
find_library(ZELK_V8_LIBRARY NAMES libnode.so.108 PATHS "${ZELK_V8_PREFIX}/usr/lib/x86_64-linux-gnu"
    NO_DEFAULT_PATH)
if(NOT ZELK_V8_INCLUDE_DIR OR NOT ZELK_V8_LIBRARY)
    message(FATAL_ERROR "V8 not found under ZELK_V8_PREFIX=${ZELK_V8_PREFIX}: run scripts/setup, which "
        "unpacks Debian's libnode108 and libnode-dev there (or set ZELK_V8_PREFIX to where they are)")
endif()
get_filename_component(ZELK_V8_INCLUDE_REAL "${ZELK_V8_INCLUDE_DIR}" REALPATH)
if(ZELK_V8_INCLUDE_REAL STREQUAL "/usr/include/node")
    message(FATAL_ERROR "ZELK_V8_PREFIX leads to /usr/include/node, the machine's Node.js headers of another "
        "V8; point it at the prefix scripts/setup unpacked")
endif()
file(STRINGS "${ZELK_V8_INCLUDE_DIR}/v8-version.h" ZELK_V8_MAJOR REGEX "^#define V8_MAJOR_VERSION ")
if(NOT ZELK_V8_MAJOR MATCHES " 10$")
    message(FATAL_ERROR "${ZELK_V8_INCLUDE_DIR}/v8-version.h is not V8 10: run scripts/setup again")
endif()

add_library(Zelk::V8 SHARED IMPORTED GLOBAL)
# The include folder of an imported target is a system one: V8's headers bring no warnings.
set_target_properties(Zelk::V8 PROPERTIES
    IMPORTED_LOCATION "${ZELK_V8_LIBRARY}"
    IMPORTED_SONAME "libnode.so.108"
    INTERFACE_INCLUDE_DIRECTORIES "${ZELK_V8_INCLUDE_DIR}")
get_filename_component(ZELK_V8_LIBRARY_DIR "${ZELK_V8_LIBRARY}" DIRECTORY)
set(ZELK_V8_LIBRARY_DIR "${ZELK_V8_LIBRARY_DIR}" CACHE INTERNAL "Folder of libnode.so.108")

