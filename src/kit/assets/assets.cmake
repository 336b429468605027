# Fonts and images compiled into zp_kit, so the look does not depend on what the computer has.
# Mukta (Devanagari) comes from the npm package @fontsource/mukta 5.3.0 (WOFF files, renamed into
# one family at build time); Inter and the Material icon font are taken from the Debian packages
# fonts-inter and fonts-material-design-icons-iconfont at build time.
find_file(ZP_MATERIAL_ICONS_TTF MaterialIcons-Regular.ttf REQUIRED
          PATHS /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH)
find_path(ZP_INTER_DIR Inter-Regular.otf REQUIRED
          PATHS /usr/share/fonts/opentype/inter NO_DEFAULT_PATH)

set(_zp_assets ${CMAKE_CURRENT_SOURCE_DIR}/kit/assets)
set(_zp_font_files)

# Each Mukta file names its own family ("Mukta Medium", "Mukta SemiBold"), so a request for Mukta
# at 500 or 600 would get the regular or the bold face. Renamed once here, they are the four
# weights of one family (tools/font_family_tool.cpp), and the program registers them straight
# from its resources.
set(_zp_generated_fonts ${CMAKE_CURRENT_BINARY_DIR}/generated_fonts)
foreach(_pair 400:Regular 500:Medium 600:SemiBold 700:Bold)
    string(REPLACE ":" ";" _pair ${_pair})
    list(GET _pair 0 _w)
    list(GET _pair 1 _style)
    set(_in ${_zp_assets}/fonts/mukta-devanagari-${_w}-normal.woff)
    set(_out ${_zp_generated_fonts}/Mukta-${_style}.ttf)
    add_custom_command(OUTPUT ${_out}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${_zp_generated_fonts}
                       COMMAND zp_font_family_tool ${_in} ${_out} Mukta ${_style}
                       DEPENDS zp_font_family_tool ${_in} VERBATIM)
    set_source_files_properties(${_out} PROPERTIES QT_RESOURCE_ALIAS Mukta-${_style}.ttf)
    list(APPEND _zp_font_files ${_out})
endforeach()
foreach(_style Regular Medium SemiBold Bold)
    set(_f ${ZP_INTER_DIR}/Inter-${_style}.otf)
    set_source_files_properties(${_f} PROPERTIES QT_RESOURCE_ALIAS Inter-${_style}.otf)
    list(APPEND _zp_font_files ${_f})
endforeach()
set_source_files_properties(${ZP_MATERIAL_ICONS_TTF} PROPERTIES
                            QT_RESOURCE_ALIAS MaterialIcons-Regular.ttf)
list(APPEND _zp_font_files ${ZP_MATERIAL_ICONS_TTF})

# Uncompressed, so the font database reads the faces in place and only the pages a face touches
# come into memory.
qt_add_resources(zp_kit zp_fonts PREFIX /fonts BASE ${_zp_assets}/fonts FILES ${_zp_font_files}
                 OPTIONS -no-compress)
qt_add_resources(zp_kit zp_images PREFIX /assets/images BASE ${_zp_assets}/images
                 FILES ${_zp_assets}/images/qvx_logo.png)
