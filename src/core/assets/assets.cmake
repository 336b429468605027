# Fonts and images compiled into zp_core, so the look does not depend on what the computer has.
# Mukta (Devanagari) comes from the npm package @fontsource/mukta 5.3.0 (WOFF files, which Qt's
# FreeType loads); Inter and the Material icon font are taken from the Debian packages
# fonts-inter and fonts-material-design-icons-iconfont at build time.
find_file(ZP_MATERIAL_ICONS_TTF MaterialIcons-Regular.ttf REQUIRED
          PATHS /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH)
find_path(ZP_INTER_DIR Inter-Regular.otf REQUIRED
          PATHS /usr/share/fonts/opentype/inter NO_DEFAULT_PATH)

set(_zp_assets ${CMAKE_CURRENT_SOURCE_DIR}/core/assets)
set(_zp_font_files)
foreach(_w 400 500 600 700)
    list(APPEND _zp_font_files ${_zp_assets}/fonts/mukta-devanagari-${_w}-normal.woff)
endforeach()
foreach(_style Regular Medium SemiBold Bold)
    set(_f ${ZP_INTER_DIR}/Inter-${_style}.otf)
    set_source_files_properties(${_f} PROPERTIES QT_RESOURCE_ALIAS Inter-${_style}.otf)
    list(APPEND _zp_font_files ${_f})
endforeach()
set_source_files_properties(${ZP_MATERIAL_ICONS_TTF} PROPERTIES
                            QT_RESOURCE_ALIAS MaterialIcons-Regular.ttf)
list(APPEND _zp_font_files ${ZP_MATERIAL_ICONS_TTF})

qt_add_resources(zp_core zp_fonts PREFIX /fonts BASE ${_zp_assets}/fonts FILES ${_zp_font_files})
qt_add_resources(zp_core zp_images PREFIX /assets/images BASE ${_zp_assets}/images
                 FILES ${_zp_assets}/images/qvx_logo.png)
