# The development backend signs its update feed with a key made for this build tree only (never
# committed). A build without APP_UPDATE_KEYS (tests, the demo) trusts that key, so the whole
# update path runs against the development backend. A release sets APP_UPDATE_KEYS.
find_program(ZP_OPENSSL openssl REQUIRED)
set(ZP_DEV_KEY_DIR ${CMAKE_BINARY_DIR}/dev-update-key)
set(_pem ${ZP_DEV_KEY_DIR}/signing.pem)
if(NOT EXISTS ${_pem})
    file(MAKE_DIRECTORY ${ZP_DEV_KEY_DIR})
    execute_process(COMMAND ${ZP_OPENSSL} genpkey -algorithm ed25519 -out ${_pem}
                    RESULT_VARIABLE _rc ERROR_VARIABLE _err)
    if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "Could not make the development update key: ${_err}")
    endif()
    file(CHMOD ${_pem} PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
execute_process(COMMAND ${ZP_OPENSSL} pkey -in ${_pem} -outform DER
                OUTPUT_FILE ${ZP_DEV_KEY_DIR}/signing.der RESULT_VARIABLE _rc1)
execute_process(COMMAND ${ZP_OPENSSL} pkey -in ${_pem} -pubout
                OUTPUT_VARIABLE _public_pem RESULT_VARIABLE _rc2)
if(NOT _rc1 EQUAL 0 OR NOT _rc2 EQUAL 0)
    message(FATAL_ERROR "Could not read the development update key ${_pem}")
endif()
file(CHMOD ${ZP_DEV_KEY_DIR}/signing.der PERMISSIONS OWNER_READ OWNER_WRITE)
# PKCS#8 of an Ed25519 key ends with the 32-byte seed.
file(READ ${ZP_DEV_KEY_DIR}/signing.der _der HEX)
string(LENGTH "${_der}" _len)
math(EXPR _at "${_len} - 64")
string(SUBSTRING "${_der}" ${_at} 64 ZP_DEV_UPDATE_SEED_HEX)
# The public key's DER starts with a 12-byte header, exactly 16 base64 characters; the rest is
# the base64 of the raw 32-byte key.
string(REGEX REPLACE "-----[A-Z ]+-----|\n" "" _public_b64 "${_public_pem}")
string(SUBSTRING "${_public_b64}" 16 44 ZP_DEV_UPDATE_PUBLIC_KEY)

configure_file(${CMAKE_CURRENT_LIST_DIR}/dev_update_key.h.in ${ZP_DEV_KEY_DIR}/dev_update_key.h
               @ONLY)
file(CHMOD ${ZP_DEV_KEY_DIR}/dev_update_key.h PERMISSIONS OWNER_READ OWNER_WRITE)

if(APP_UPDATE_KEYS STREQUAL "")
    message(STATUS "Update keys: the development key of this build tree")
    # A normal variable over the empty cache entry: build_settings.h picks it up.
    set(APP_UPDATE_KEYS "${ZP_DEV_UPDATE_PUBLIC_KEY}")
endif()
