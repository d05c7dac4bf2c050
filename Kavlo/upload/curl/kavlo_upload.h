#pragma once

/* The network layer of uploads, in C over the libcurl easy interface. Every call is synchronous,
 * keeps all of its state on the stack and may run on several threads at once. A failure is a
 * non-zero code (libcurl's own result code, or -1 and -2 of this layer) plus a short text in
 * the caller's buffer. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called during a transfer with the bytes sent so far and the bytes to send; a non-zero return
 * aborts the transfer. */
typedef int (*upload_progress_fn)(void *context, int64_t sent, int64_t total);

/* Cuts transfers short from another thread. libcurl asks the progress callback only once a second
 * while it waits for a server's reply, so a cancel alone can take that long; a cut shuts the
 * transfer's connections down at once, and a transfer started after the cut opens none. Made
 * with kavlo_cut_new (null when out of memory, which is the same as passing no cut), freed with
 * kavlo_cut_free once no transfer uses it. */
struct transfer_cut;
struct transfer_cut *kavlo_cut_new(void);
void kavlo_cut_now(struct transfer_cut *cut);
void kavlo_cut_free(struct transfer_cut *cut);

/* Called with each piece of a folder listing; a non-zero return aborts the listing. */
typedef int (*listing_fn)(void *context, const char *data, size_t length);

/* FTP and FTPS (schemes "ftp" and "ftps" only): sends `length` bytes at `data` to `url`; when
 * both names are given and not empty, the server renames temp_name to final_name afterwards
 * (RNFR, RNTO). `cut` may be null. `reply` (may be null) receives the server's last reply line,
 * such as "451 Failure writing to local file.", or "" when it gave none. */
int kavlo_upload(const char *url, const char *user, const char *password, const void *data,
    int64_t length, const char *temp_name, const char *final_name, int require_tls, int passive,
    int verify, long stall_seconds, upload_progress_fn progress, void *progress_ctx,
    struct transfer_cut *cut, char *error, size_t error_size, char *reply, size_t reply_size);

/* FTP and FTPS: logs in and lists the folder `url` (ending in "/"), keeping nothing. */
int kavlo_check(const char *url, const char *user, const char *password, int require_tls,
    int passive, int verify, long stall_seconds, char *error, size_t error_size);

/* SFTP (scheme "sftp" only), password or keyboard-interactive login. Host keys are trusted on
 * first use in the file `known_hosts`: a missing key is added, a changed one refused (libcurl's
 * code 60). Missing folders of the URL are created. `commands` (null, or a list ended by null)
 * are sent after the data is stored, such as "rename" with two quoted paths; one that starts
 * with "*" may fail. `cut` may be null. */
int kavlo_sftp_upload(const char *url, const char *user, const char *password,
    const char *known_hosts, const void *data, int64_t length, const char *const *commands,
    long stall_seconds, upload_progress_fn progress, void *progress_ctx, struct transfer_cut *cut,
    char *error, size_t error_size);

/* SFTP: the long listing of the folder `url` (ending in "/"), handed piece by piece to
 * `listing`. */
int kavlo_sftp_list(const char *url, const char *user, const char *password,
    const char *known_hosts, long stall_seconds, listing_fn listing, void *listing_ctx, char *error,
    size_t error_size);

/* The housekeeping of a folder on a server, for the three schemes ("ftp", "ftps", "sftp");
 * `known_hosts` is used for SFTP only, `require_tls`, `passive` and `verify` for FTP only. */

/* FTP and FTPS: the names in the folder `url` (ending in "/"), one a line, those starting with a
 * dot included where the server shows them, handed piece by piece to `listing`. */
int kavlo_ftp_list(const char *url, const char *user, const char *password, int require_tls,
    int passive, int verify, long stall_seconds, listing_fn listing, void *listing_ctx, char *error,
    size_t error_size);

/* Logs in and runs `commands` (a list ended by null) in the folder `url` (ending in "/"), each
 * of them allowed to fail: FTP commands with names relative to the folder ("DELE name"), SFTP
 * commands with whole quoted paths ("rm \"path\""). */
int kavlo_commands(const char *url, const char *user, const char *password, const char *known_hosts,
    int require_tls, int passive, int verify, long stall_seconds, const char *const *commands,
    char *error, size_t error_size);

/* The time each file of `urls` (a list ended by null, all on one server) was last changed, in
 * seconds since 1970, into `times`, on one connection; -1 for a file whose time is not given
 * (missing, or a server that does not say). */
int kavlo_file_times(const char *const *urls, const char *user, const char *password,
    const char *known_hosts, int require_tls, int passive, int verify, long stall_seconds,
    int64_t *times, char *error, size_t error_size);

/* FTP and FTPS, on one connection: asks the size of the file `name_url`; when there is no such
 * file and both names are given, renames temp_name to final_name in the folder `folder_url` at
 * once (RNFR, RNTO), so that little time passes between the look and the rename (FTP has no
 * rename that refuses to replace). `taken_size` receives the size of the file found, -2 when
 * its size is not given, or -1 when there was none (and the rename, if asked, was done). `cut`
 * and `reply` as for kavlo_upload. */
int kavlo_ftp_claim(const char *name_url, const char *folder_url, const char *temp_name,
    const char *final_name, const char *user, const char *password, int require_tls, int passive,
    int verify, long stall_seconds, struct transfer_cut *cut, int64_t *taken_size, char *error,
    size_t error_size, char *reply, size_t reply_size);

/* SFTP: renames the file at the quoted path `from` to the quoted path `to` on the server of
 * `folder_url`. Servers that speak version 3 of the protocol, OpenSSH's among them, refuse to
 * replace a file that has the new name: the call then fails (libcurl's code 21). */
int kavlo_sftp_rename(const char *folder_url, const char *user, const char *password,
    const char *known_hosts, long stall_seconds, const char *from, const char *to, char *error,
    size_t error_size);

/* FTP, FTPS and SFTP: the bytes of the file `url`, handed piece by piece to `listing`; a
 * missing folder is not made. */
int kavlo_fetch(const char *url, const char *user, const char *password, const char *known_hosts,
    int require_tls, int passive, int verify, long stall_seconds, listing_fn listing,
    void *listing_ctx, char *error, size_t error_size);

#ifdef __cplusplus
}
#endif
