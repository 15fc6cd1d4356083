# Outside libraries from their static archives: a program that sets ZELK_LINKS_STATIC_LIBRARIES on
# itself (zelktool's release build) links the archives below wherever a layer names one of these
# libraries, instead of the shared libraries. Each shared library is mapped, relocated and bound at
# every start and keeps its pages resident (the kernel maps them in blocks of 64 KiB around each
# page touched), whether the run uses it much or not; an archive gives only the members called.
#
# Every place links the whole list, each archive before those of the libraries it calls (fontconfig
# calls FreeType and expat, FreeType libpng, brotli, bzip2 and zlib), so CMake names it once on the
# link line, after everything that calls into it. libm stays shared: its archive does not link
# against the shared C library.
set(ZELK_STATIC_LIBRARY_NAMES sqlite3 uuid fontconfig expat freetype png16 brotlidec brotlicommon bz2
    jbig2dec openjp2 jpeg z)
set(ZELK_STATIC_LIBRARY_ARCHIVES)
foreach(name IN LISTS ZELK_STATIC_LIBRARY_NAMES)
    find_library(ZELK_STATIC_LIBRARY_${name} NAMES lib${name}.a)
    if(NOT ZELK_STATIC_LIBRARY_${name})
        message(FATAL_ERROR "The static archive lib${name}.a was not found; scripts/setup installs the "
                            "package that brings it")
    endif()
    list(APPEND ZELK_STATIC_LIBRARY_ARCHIVES ${ZELK_STATIC_LIBRARY_${name}})
endforeach()

# zelk_outside_libraries(<variable> <shared>...) sets <variable> to what a target links for outside
# libraries among those above: <shared> (imported targets, paths or flags), or the archives for a
# program that sets ZELK_LINKS_STATIC_LIBRARIES.
function(zelk_outside_libraries variable)
    string(REPLACE "," "$<COMMA>" shared "${ARGN}")
    set(${variable} "$<IF:$<BOOL:$<TARGET_PROPERTY:ZELK_LINKS_STATIC_LIBRARIES>>,${ZELK_STATIC_LIBRARY_ARCHIVES},${shared}>"
        PARENT_SCOPE)
endfunction()

# zelk_link_outside_libraries(<target> <shared>...) links <target> (PUBLIC) with those libraries. The
# programs taking the archives still compile with the headers the shared libraries' targets name.
function(zelk_link_outside_libraries target)
    zelk_outside_libraries(libraries ${ARGN})
    target_link_libraries(${target} PUBLIC "${libraries}")
    foreach(item IN LISTS ARGN)
        if(TARGET ${item})
            get_target_property(include_dirs ${item} INTERFACE_INCLUDE_DIRECTORIES)
            if(include_dirs)
                target_include_directories(${target} SYSTEM PUBLIC
                    "$<$<BOOL:$<TARGET_PROPERTY:ZELK_LINKS_STATIC_LIBRARIES>>:${include_dirs}>")
            endif()
        endif()
    endforeach()
endfunction()
