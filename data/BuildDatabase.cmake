# Builds DATA.db: applies every SQL source in order to a fresh SQLCipher database and writes the
# password setting Init/Database.ini. Run as cmake -DBUILD_SETTINGS=<file> -P BuildDatabase.cmake;
# the settings file (generated at configure time) names the sqlcipher program, the password, the
# sources and the two outputs. Any SQL error fails the build and leaves no database behind.
include(${BUILD_SETTINGS})

get_filename_component(work_dir ${BUILD_SETTINGS} DIRECTORY)
set(partial_database ${work_dir}/DATA.db.partial)
set(shell_script ${work_dir}/BuildDatabase.sqlcipher)
file(REMOVE ${partial_database} ${DATABASE})

# The shell reads the key from its input, so the password appears on no command line. Each source is
# announced first: on an error, the last name printed is the file that failed.
string(REPLACE "'" "''" quoted_password "${DATABASE_PASSWORD}")
set(script "PRAGMA key='${quoted_password}';\n.bail on\n")
foreach(source IN LISTS SQL_SOURCES)
  get_filename_component(name ${source} NAME)
  string(APPEND script ".print ${name}\n.read '${source}'\n")
endforeach()
file(WRITE ${shell_script} "${script}")
file(CHMOD ${shell_script} PERMISSIONS OWNER_READ OWNER_WRITE)

execute_process(
  COMMAND ${SQLCIPHER_EXECUTABLE} -bail ${partial_database}
  INPUT_FILE ${shell_script}
  OUTPUT_VARIABLE applied
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
file(REMOVE ${shell_script})
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
  file(REMOVE ${partial_database})
  string(STRIP "${applied}" applied)
  string(REGEX REPLACE ".*\n" "" failed_source "${applied}")
  message(FATAL_ERROR "DATA.db: ${failed_source}: ${errors}")
endif()

file(RENAME ${partial_database} ${DATABASE})
get_filename_component(setting_dir ${DATABASE_SETTING} DIRECTORY)
file(MAKE_DIRECTORY ${setting_dir})
file(WRITE ${DATABASE_SETTING} "[Database]\nPassword=${DATABASE_PASSWORD}\n")
file(CHMOD ${DATABASE_SETTING} PERMISSIONS OWNER_READ OWNER_WRITE)
