# Embeds the Material Icons font and its codepoint list from Debian's
# fonts-material-design-icons-iconfont into pdv_ui_common.
set(PDV_ICON_FONT /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
set(PDV_ICON_CODEPOINTS /usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss)
foreach(asset PDV_ICON_FONT PDV_ICON_CODEPOINTS)
  if(NOT EXISTS ${${asset}})
    message(FATAL_ERROR "${${asset}} is missing: install fonts-material-design-icons-iconfont")
  endif()
endforeach()
set(PDV_UI_ASSETS ${CMAKE_BINARY_DIR}/pdv_ui_assets)
configure_file(${PDV_ICON_FONT} ${PDV_UI_ASSETS}/MaterialIcons-Regular.ttf COPYONLY)
configure_file(${PDV_ICON_CODEPOINTS} ${PDV_UI_ASSETS}/material-icons-codepoints.scss COPYONLY)
# In a static pdv_ui_common the resource becomes an object library linked into every consumer;
# the code still calls Q_INIT_RESOURCE(pdv_ui_assets) so the link can never drop it.
qt_add_resources(pdv_ui_common pdv_ui_assets
  PREFIX /pdv
  BASE ${PDV_UI_ASSETS}
  FILES ${PDV_UI_ASSETS}/MaterialIcons-Regular.ttf ${PDV_UI_ASSETS}/material-icons-codepoints.scss)
