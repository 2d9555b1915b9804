# Files of the sizes where a digest goes wrong (nothing, one byte, either side of the read
# chunk, a few MiB) and sha256sum's digests of them, made when the test is built. One name is
# not ASCII, so that the path reaches the system as the user wrote it.
set(bkw_digest_files ${CMAKE_CURRENT_BINARY_DIR}/digest_files)
add_custom_command(OUTPUT ${bkw_digest_files}/sha256sums
  COMMAND sh -c "set -e; rm -rf '${bkw_digest_files}'; mkdir -p '${bkw_digest_files}'; cd '${bkw_digest_files}'; \
: > empty; printf x > one; head -c 65536 /dev/urandom > chunk; head -c 65537 /dev/urandom > chunk+1; \
head -c 3145739 /dev/urandom > 'größer'; sha256sum empty one chunk chunk+1 'größer' > sha256sums.tmp; \
mv sha256sums.tmp sha256sums"
  VERBATIM)
add_custom_target(platform_digest_files DEPENDS ${bkw_digest_files}/sha256sums)
add_dependencies(platform_file_digest_test platform_digest_files)
target_compile_definitions(platform_file_digest_test PRIVATE BKW_DIGEST_FILES="${bkw_digest_files}")
