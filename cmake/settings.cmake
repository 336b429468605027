# One target that carries the language level, warnings and Qt defines; every target links it.
add_library(zp_settings INTERFACE)
target_compile_features(zp_settings INTERFACE cxx_std_20)
if(MSVC)
    # The sources are UTF-8 (Devanagari texts among them), which MSVC would otherwise read in the
    # machine's code page.
    target_compile_options(zp_settings INTERFACE /W3 /utf-8 /permissive- /Zc:__cplusplus)
    if(ZP_WERROR)
        target_compile_options(zp_settings INTERFACE /WX)
    endif()
else()
    target_compile_options(zp_settings INTERFACE -Wall -Wextra -Wno-missing-field-initializers
                           -Woverloaded-virtual -Wnon-virtual-dtor -Wimplicit-fallthrough)
    if(ZP_WERROR)
        target_compile_options(zp_settings INTERFACE -Werror)
    endif()
endif()
target_compile_definitions(zp_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
if(ZP_SANITIZE)
    set(_zp_san -fsanitize=address,undefined -fno-sanitize-recover=undefined
                -fno-omit-frame-pointer)
    target_compile_options(zp_settings INTERFACE ${_zp_san})
    target_link_options(zp_settings INTERFACE ${_zp_san})
endif()

# Relative relocations packed (DT_RELR): the dynamic linker reads a few kB at start where the
# program's plain table held half a megabyte, which stayed resident after it.
if(NOT WIN32)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" ZP_HAVE_PACKED_RELOCS)
    if(ZP_HAVE_PACKED_RELOCS)
        target_link_options(zp_settings INTERFACE "-Wl,-z,pack-relative-relocs")
    endif()
endif()

if(ZP_SHARED_LAYERS)
    set(ZP_LAYER_KIND SHARED)
else()
    set(ZP_LAYER_KIND STATIC)
endif()

# No `<target>_EXPORTS` define: nothing reads it, and it would make a shared build's objects
# differ from a static one's, so neither could reuse the other's compiler cache.
function(zp_layer_properties target)
    set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
endfunction()

# Code that differs by platform lives in files named *_windows.cpp and *_linux.cpp; this keeps
# the ones of the platform being built.
function(zp_platform_sources var)
    set(_srcs ${${var}})
    if(WIN32)
        list(FILTER _srcs EXCLUDE REGEX "_linux\\.cpp$")
    else()
        list(FILTER _srcs EXCLUDE REGEX "_windows\\.cpp$")
    endif()
    set(${var} ${_srcs} PARENT_SCOPE)
endfunction()

# Marks `target` as one whose users get the widgets (ZP_WIDGETS) when one of `deps` is
# Qt6::Widgets or so marked: the suites that link it get the test kit's widget half.
function(zp_mark_widgets target)
    foreach(_dep IN LISTS ARGN)
        set(_widgets OFF)
        if(_dep STREQUAL "Qt6::Widgets")
            set(_widgets ON)
        elseif(TARGET ${_dep})
            get_target_property(_widgets ${_dep} ZP_WIDGETS)
        endif()
        if(_widgets)
            set_target_properties(${target} PROPERTIES ZP_WIDGETS ON)
            return()
        endif()
    endforeach()
endfunction()

# A layer library made of every source under one folder of src/, but the sub-folder named after
# EXCEPT, which is a library of its own.
function(zp_layer name folder)
    cmake_parse_arguments(L "" "EXCEPT" "" ${ARGN})
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
    if(L_EXCEPT)
        file(GLOB_RECURSE _apart CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${L_EXCEPT}/*)
        if(_apart)
            list(REMOVE_ITEM _srcs ${_apart})
        endif()
    endif()
    zp_platform_sources(_srcs)
    if(NOT _srcs)
        # A layer that has no code yet still links as a library.
        set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${_empty} "// no sources yet\n")
        set(_srcs ${_empty})
    endif()
    add_library(${name} ${ZP_LAYER_KIND} ${_srcs})
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
    zp_layer_properties(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC zp_settings ${L_UNPARSED_ARGUMENTS})
    zp_mark_widgets(${name} ${L_UNPARSED_ARGUMENTS})
    zp_unity(${name} ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# The heavy headers a library's files share, compiled once per library instead of once per file.
function(zp_precompile target)
    if(ZP_PCH)
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
endfunction()

# With ZP_UNITY, compiles a library's .cpp files eight to a translation unit. CMake's own unity
# build names each file by its absolute path, so the compiler cache would be keyed on the clone's
# folder; these batches name them relative to `base`, an include folder of the target.
function(zp_unity target base)
    if(NOT ZP_UNITY)
        return()
    endif()
    get_target_property(_srcs ${target} SOURCES)
    set(_cpps)
    set(_others)
    foreach(_src IN LISTS _srcs)
        get_filename_component(_abs ${_src} ABSOLUTE)
        # A file with defines of its own is compiled alone, where they apply to it only.
        get_source_file_property(_own ${_abs} COMPILE_DEFINITIONS)
        if(_src MATCHES "\\.cpp$" AND NOT _own)
            list(APPEND _cpps ${_abs})
        else()
            list(APPEND _others ${_src})
        endif()
    endforeach()
    list(SORT _cpps)
    set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches)
    set(_batches)
    set(_text "")
    set(_count 0)
    list(LENGTH _cpps _left)
    foreach(_cpp IN LISTS _cpps)
        file(RELATIVE_PATH _rel ${base} ${_cpp})
        string(APPEND _text "#include \"${_rel}\"\n")
        math(EXPR _count "${_count} + 1")
        math(EXPR _left "${_left} - 1")
        if(_count EQUAL 8 OR _left EQUAL 0)
            list(LENGTH _batches _n)
            set(_batch ${_dir}/batch_${_n}.cpp)
            # Rewritten only when its list changes, so an unchanged batch is not rebuilt.
            file(CONFIGURE OUTPUT ${_batch} CONTENT "${_text}" @ONLY)
            list(APPEND _batches ${_batch})
            set(_text "")
            set(_count 0)
        endif()
    endforeach()
    # The files leave this target only: another target of the folder may compile one itself.
    set_property(TARGET ${target} PROPERTY SOURCES ${_others} ${_batches})
    target_include_directories(${target} PRIVATE ${base})
    # A batch includes its files, so GCC takes a coroutine's frame in one of them for a type of a
    # header and warns when it holds a file-local type; within one translation unit that is sound.
    if(NOT MSVC)
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()
