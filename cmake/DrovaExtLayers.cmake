# The layers of the build. A logic library holds plain C++ (Qt Core at most) that the simulator, the
# command-line tool and the tests share; widgets live in the ui/ libraries above it. The check at the
# end of the configure step refuses any logic library that reaches Qt Widgets, directly or through
# another library, so that a program without a display never pulls in the widget stack.

# drovaext_logic_library(NAME SOURCES...): a static library of logic, checked by
# drovaext_check_logic_libraries().
function(drovaext_logic_library name)
  add_library(${name} STATIC ${ARGN})
  set_property(GLOBAL APPEND PROPERTY DROVAEXT_LOGIC_LIBRARIES ${name})
endfunction()

# Collects every library that `target` links, directly or through other targets, into `out`.
function(_drovaext_link_closure target out)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libraries ${current} ${property})
      if(NOT libraries)
        continue()
      endif()
      foreach(library IN LISTS libraries)
        # $<LINK_ONLY:X> and similar wrappers name a library all the same.
        string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" library "${library}")
        if(library AND NOT library MATCHES "^\\$<")
          list(APPEND pending ${library})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(drovaext_check_logic_libraries)
  get_property(logic GLOBAL PROPERTY DROVAEXT_LOGIC_LIBRARIES)
  foreach(library IN LISTS logic)
    _drovaext_link_closure(${library} closure)
    foreach(forbidden Qt6::Widgets Qt::Widgets Qt6Widgets)
      if(forbidden IN_LIST closure)
        message(FATAL_ERROR "${library} is a logic library and must not link Qt Widgets "
                            "(it reaches ${forbidden}); move the widget code to a ui/ library")
      endif()
    endforeach()
  endforeach()
endfunction()
