/*
 * Runs FTP, FTPS and SFTP transfers through libcurl, each call blocking until its own handle has
 * done its work and is freed. A transfer makes a handle, applies the common options and those of
 * its scheme, performs, and lets finish_transfer copy the error text and free the handle.
 * Callbacks that run inside the perform read the file from memory, forward progress or listings,
 * and catch the server's replies. A transfer_cut holds the open sockets, so that another thread
 * can shut them down. Results are 0, a libcurl code, or -1 and -2 for calls refused before
 * connecting.
 */
#include "kavlo_upload.h"

#include <curl/curl.h>

#include <linux/sockios.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

/* libcurl's global initialisation, once per process; there is no matching cleanup. */
static pthread_once_t curl_once = PTHREAD_ONCE_INIT;

static void init_curl(void)
{
    curl_global_init(CURL_GLOBAL_ALL);
}

static void init_curl_once(void)
{
    /* Threads that arrive together wait here until the one initialisation is over, so no handle is
       made on a half-initialised library. */
    pthread_once(&curl_once, init_curl);
}

/* The file being sent, read from memory. When `drain` is set (TLS), the transfer ends only once
 * the server has taken every byte: see wait_until_taken. */
struct upload_source {
    /* Borrowed from the caller, who must keep the bytes until the transfer returns. */
    const char *data;
    int64_t length;
    int64_t offset;
    int drain;
    /* Set when the wait has begun, so that later progress calls don't wait a second time. */
    int drained;
    long stall_seconds;
    /* The socket libcurl made or accepted last: during the transfer, the data connection. */
    curl_socket_t last_socket;
    struct transfer_cut *cut;
};

/* The sockets that transfers given this cut have open. A socket is closed under the lock, so that
 * a cut never shuts down a number that was closed and given to another file meanwhile. */
#define CUT_SOCKETS 16
struct transfer_cut {
    pthread_mutex_t lock;
    /* Never goes back to 0: after a cut, each new socket asked for is refused. */
    int done;
    curl_socket_t sockets[CUT_SOCKETS];
};

/* Null when memory runs out. kavlo_cut_now, kavlo_cut_free, apply_cut and is_cut take null as "no
   cut", so a transfer still works without one and then stops only through its progress callback. */
struct transfer_cut *kavlo_cut_new(void)
{
    struct transfer_cut *cut = calloc(1, sizeof *cut);
    if (cut == NULL)
        return NULL;
    pthread_mutex_init(&cut->lock, NULL);
    /* calloc leaves zeros, and 0 is a valid descriptor, so the free slots have to be marked one by
       one. */
    for (int i = 0; i < CUT_SOCKETS; ++i)
        cut->sockets[i] = CURL_SOCKET_BAD;
    return cut;
}

void kavlo_cut_now(struct transfer_cut *cut)
{
    if (cut == NULL)
        return;
    pthread_mutex_lock(&cut->lock);
    cut->done = 1;
    /* shutdown ends the traffic and wakes a thread that waits on the socket, but leaves the
       descriptor open: libcurl still owns it and closes it through close_cut_socket. */
    for (int i = 0; i < CUT_SOCKETS; ++i) {
        if (cut->sockets[i] != CURL_SOCKET_BAD)
            shutdown(cut->sockets[i], SHUT_RDWR);
    }
    pthread_mutex_unlock(&cut->lock);
}

/* Only to be called once the transfers given this cut have returned, since their callbacks lock
   the mutex until then. It closes no sockets. */
void kavlo_cut_free(struct transfer_cut *cut)
{
    if (cut == NULL)
        return;
    pthread_mutex_destroy(&cut->lock);
    free(cut);
}

/* Takes the place of libcurl's own call to socket(). After a cut it returns CURL_SOCKET_BAD, which
   makes the connection attempt fail, so a transfer cancelled between its control and data
   connections opens no further one. Making the socket and storing it happen under one lock: a cut
   can't fall between the two and miss it. */
static curl_socket_t open_cut_socket(void *userdata, curlsocktype purpose,
                                     struct curl_sockaddr *address)
{
    (void)purpose;
    struct transfer_cut *cut = userdata;
    pthread_mutex_lock(&cut->lock);
    curl_socket_t fd = CURL_SOCKET_BAD;
    if (!cut->done) {
        fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        /* A socket beyond the table is used all the same; only the progress callback stops it. */
        for (int i = 0; fd != CURL_SOCKET_BAD && i < CUT_SOCKETS; ++i) {
            if (cut->sockets[i] == CURL_SOCKET_BAD) {
                cut->sockets[i] = fd;
                break;
            }
        }
    }
    pthread_mutex_unlock(&cut->lock);
    return fd;
}

static int close_cut_socket(void *userdata, curl_socket_t fd)
{
    struct transfer_cut *cut = userdata;
    pthread_mutex_lock(&cut->lock);
    /* Frees the slot for a later socket. One that found no room in the table matches nothing here
       and is just closed. */
    for (int i = 0; i < CUT_SOCKETS; ++i) {
        if (cut->sockets[i] == fd)
            cut->sockets[i] = CURL_SOCKET_BAD;
    }
    const int result = close(fd);
    pthread_mutex_unlock(&cut->lock);
    return result;
}

/* Opening and closing are replaced as a pair, because both work on the same table. The cut must
   outlive the handle: curl_easy_cleanup closes the connections it kept through close_cut_socket.
   Without a cut, libcurl's own functions stay in place. */
static void apply_cut(CURL *curl, struct transfer_cut *cut)
{
    if (cut == NULL)
        return;
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, open_cut_socket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, cut);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, close_cut_socket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, cut);
}

struct progress_forwarder {
    upload_progress_fn progress;
    void *context;
    struct upload_source *source;
};

static int is_cut(struct transfer_cut *cut)
{
    if (cut == NULL)
        return 0;
    /* `done` is a plain int written by another thread, so it is read under the lock too. */
    pthread_mutex_lock(&cut->lock);
    const int done = cut->done;
    pthread_mutex_unlock(&cut->lock);
    return done;
}

static double seconds_now(void)
{
    struct timespec now;
    /* The monotonic clock, so that setting the computer's time neither shortens nor stretches a
       stall. */
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* Waits until the server has acknowledged every byte of the data connection, or until nothing
 * has moved for the stall time, the connection fails or the transfer is cut.
 *
 * libcurl closes an FTPS data connection as soon as the last bytes are handed to the system: it
 * sends TLS's close_notify only when the socket takes it at once, and closes the socket without
 * reading what the server sent meanwhile. Over a link slower than this computer, the system
 * still holds the end of the file then; the TLS 1.3 session tickets that the server sends after
 * the handshake arrive at the closed socket, the system answers with a reset and throws the
 * unsent end away, and the server reports "426 Failure reading network stream" (vsftpd) for a
 * file it never got whole. Once the server has everything, the tickets have been read and
 * close_notify goes out behind the data. */
static void wait_until_taken(struct upload_source *source)
{
    const curl_socket_t fd = source->last_socket;
    if (fd == CURL_SOCKET_BAD)
        return;
    /* No count of unsent bytes is negative, so the first look always differs and starts the stall
       time. */
    int previous = -1;
    double moved = seconds_now();
    const long stall = source->stall_seconds > 0 ? source->stall_seconds : 60L;
    while (!is_cut(source->cut)) {
        int unsent = 0;
        /* SIOCOUTQ tells the bytes in the send queue that the other side hasn't acknowledged, sent
           or not. When it can't be asked, the wait just ends and the result is left to libcurl. */
        if (ioctl(fd, SIOCOUTQ, &unsent) != 0 || unsent <= 0)
            return;
        const double now = seconds_now();
        /* A changed count is movement: 90000 and then 60000 unsent bytes start the time anew,
           while 60000 at each look for the whole stall time gives up. */
        if (unsent != previous) {
            previous = unsent;
            moved = now;
        } else if (now - moved >= (double)stall) {
            return;
        }
        /* No event says "acknowledged": look again shortly, or at once when the connection
         * fails. */
        struct pollfd status = { fd, 0, 0 };
        /* With no events asked for, poll wakes early only for an error or a hang-up; otherwise it
           is the 10 ms pause between two looks. */
        if (poll(&status, 1, 10) > 0 && (status.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return;
    }
}

/* The control connection is made before the data connection, so by the time the file has been sent
   the number kept is the one that carried it. An answer other than CURL_SOCKOPT_OK would make
   libcurl give up the socket. */
static int note_socket(void *userdata, curl_socket_t fd, curlsocktype purpose)
{
    (void)purpose;
    struct upload_source *source = userdata;
    source->last_socket = fd;
    return CURL_SOCKOPT_OK;
}

/* Copies what fits or what is left, whichever is smaller. With a file of 100000 bytes, an offset
   of 65536 and room for 65536, it hands over 34464; the next call finds nothing left and returns
   0, which libcurl takes as the end of the file. */
static size_t read_from_memory(char *buffer, size_t size, size_t count, void *userdata)
{
    struct upload_source *source = userdata;
    size_t n = size * count;
    const int64_t left = source->length - source->offset;
    if ((int64_t)n > left)
        n = (size_t)left;
    if (n == 0)
        return 0;
    memcpy(buffer, source->data + source->offset, n);
    source->offset += (int64_t)n;
    return n;
}

/* libcurl calls this many times during a transfer, also while no bytes move. A non-zero answer
   aborts it with CURLE_ABORTED_BY_CALLBACK, which is how a cancel arrives even when no socket
   could be shut down. */
static int forward_progress(void *userdata, curl_off_t download_total, curl_off_t downloaded,
                            curl_off_t upload_total, curl_off_t uploaded)
{
    (void)download_total;
    (void)downloaded;
    const struct progress_forwarder *forwarder = userdata;
    if (forwarder == NULL)
        return 0;
    /* libcurl asks once more after the last bytes are handed over, before it closes the data
     * connection. */
    struct upload_source *source = forwarder->source;
    /* Before anything is known both counts are 0 and would look equal, so the total must be above
       0. An empty file therefore never waits. */
    if (source != NULL && source->drain && !source->drained && upload_total > 0
        && uploaded == upload_total) {
        /* Set before the wait: it happens once per transfer, whatever its outcome. */
        source->drained = 1;
        wait_until_taken(source);
    }
    if (forwarder->progress == NULL)
        return 0;
    return forwarder->progress(forwarder->context, (int64_t)uploaded, (int64_t)upload_total);
}

/* The server's last reply line, seen through libcurl's debug output (after TLS), for a caller
 * that wants to know why a transfer failed. Only the server's lines are looked at: the commands
 * sent, the password among them, are never kept. */
struct reply_catcher {
    char line[256];
    /* Characters in `line` so far, kept from one call to the next because a line may come in
       several pieces. */
    size_t used;
    char *reply;
    size_t reply_size;
};

/* Three digits from 100 to 599 and then a space or a hyphen: "550 No such file" and "230-Welcome"
   pass, " more text" doesn't. A shorter string fails at its terminating zero, before anything
   behind it is read. */
static int is_reply_line(const char *line)
{
    return line[0] >= '1' && line[0] <= '5' && line[1] >= '0' && line[1] <= '9' && line[2] >= '0'
           && line[2] <= '9' && (line[3] == ' ' || line[3] == '-');
}

/* Puts lines together from pieces of any length and copies each one that looks like a reply over
   the one before, so the last one stands when the transfer ends. Inner lines of a long reply that
   lack the code are skipped. */
static int catch_reply(CURL *curl, curl_infotype type, char *data, size_t size, void *userdata)
{
    (void)curl;
    struct reply_catcher *catcher = userdata;
    if (type != CURLINFO_HEADER_IN || catcher->reply == NULL || catcher->reply_size == 0)
        return 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\r')
            continue;
        if (c != '\n') {
            /* One place is kept for the terminator: of a line of 300 characters the first 255
               stay, the others are dropped, and its line break still closes it. */
            if (catcher->used + 1 < sizeof catcher->line)
                catcher->line[catcher->used++] = c;
            continue;
        }
        catcher->line[catcher->used] = '\0';
        if (catcher->used >= 4 && is_reply_line(catcher->line))
            snprintf(catcher->reply, catcher->reply_size, "%s", catcher->line);
        catcher->used = 0;
    }
    return 0;
}

/* The catcher lives on the caller's stack and must stay there until finish_transfer has freed the
   handle, because libcurl may still report traffic while it closes the connection. Without room
   for a reply nothing is set, and libcurl stays quiet. */
static void apply_reply_catcher(CURL *curl, struct reply_catcher *catcher)
{
    if (catcher->reply == NULL || catcher->reply_size == 0)
        return;
    catcher->reply[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, catch_reply);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, catcher);
    /* libcurl calls the debug function only in verbose mode; with the function set, the output
       goes there and not to the standard error stream. */
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
}

/* Claims to have taken all the bytes: a smaller count would make libcurl stop with
   CURLE_WRITE_ERROR. */
static size_t discard_listing(char *data, size_t size, size_t count, void *userdata)
{
    (void)data;
    (void)userdata;
    return size * count;
}

struct listing_forwarder {
    listing_fn listing;
    void *context;
};

/* Hands each piece on as it comes; it has no terminating zero and may end in the middle of a line.
   When `listing` answers non-zero, 0 is returned for the n bytes, and libcurl stops with
   CURLE_WRITE_ERROR. A null `listing` drops the data. */
static size_t forward_listing(char *data, size_t size, size_t count, void *userdata)
{
    const struct listing_forwarder *forwarder = userdata;
    const size_t n = size * count;
    if (forwarder->listing != NULL && forwarder->listing(forwarder->context, data, n) != 0)
        return 0;
    return n;
}

/* FTP ends a command at a line break, so a name with one inside would be cut there and its rest
   read as another command. Null counts as having none. */
static int has_line_break(const char *text)
{
    return text != NULL && strpbrk(text, "\r\n") != NULL;
}

static int is_set(const char *text)
{
    return text != NULL && text[0] != '\0';
}

static void write_error(char *error, size_t error_size, const char *text)
{
    if (error != NULL)
        snprintf(error, error_size, "%s", text);
}

/* libcurl copies the strings, except for `curl_error`: it writes straight into that buffer, which
   needs CURL_ERROR_SIZE bytes and must last as long as the handle. */
static void apply_common_options(CURL *curl, const char *url, const char *protocols,
                                 const char *user, const char *password, char *curl_error,
                                 long stall_seconds)
{
    curl_easy_setopt(curl, CURLOPT_URL, url);
    /* A URL of any scheme not listed fails instead of being followed. */
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    if (is_set(user))
        curl_easy_setopt(curl, CURLOPT_USERNAME, user);
    if (is_set(password))
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curl_error);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    /* Keeps libcurl from using signals for its timeouts: they would strike the whole process,
       while transfers run on threads of it. */
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    /* Slower than 64 bytes a second for the whole stall time ends the transfer; 0 or a negative
       time means 60 seconds. This is what stops a connection that is open but silent. */
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 64L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stall_seconds > 0 ? stall_seconds : 60L);
    /* When a folder can't be entered, libcurl makes it and tries to enter it again, even if making
       it failed: another connection may have made it meanwhile. Calls that must not leave folders
       behind set this back to CURLFTP_CREATE_DIR_NONE. */
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, (long)CURLFTP_CREATE_DIR_RETRY);
}

static void apply_ftp_options(CURL *curl, int require_tls, int passive, int verify)
{
    /* Active mode: the server connects back to this computer, and "-" lets libcurl pick the
       address to offer it. */
    if (passive == 0)
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    /* With CURLUSESSL_ALL a server that refuses TLS makes the call fail, before the login is sent
       in plain text. */
    if (require_tls == 1)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, (long)CURLUSESSL_ALL);
    /* The first option checks who signed the certificate, the second whether it names this host.
       Only an exact 0 turns them off, and both together. */
    if (verify == 0) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }
}

/* Trust on first use: a key the file lacks is added to it, a key that differs is refused. */
static int check_host_key(CURL *curl, const struct curl_khkey *known,
                          const struct curl_khkey *found, enum curl_khmatch match, void *userdata)
{
    (void)curl;
    (void)known;
    (void)found;
    (void)userdata;
    switch (match) {
    case CURLKHMATCH_OK:
        return CURLKHSTAT_FINE;
    case CURLKHMATCH_MISSING:
        return CURLKHSTAT_FINE_ADD_TO_FILE;
    /* Takes in the mismatch and every value without a case of its own, so an unexpected answer
       refuses the connection. */
    default:
        return CURLKHSTAT_REJECT;
    }
}

static void apply_sftp_options(CURL *curl, const char *known_hosts)
{
    /* Some servers ask for the password only through keyboard-interactive, so both ways are
       allowed. Key files are left out. */
    curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES,
                     (long)(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    if (is_set(known_hosts))
        curl_easy_setopt(curl, CURLOPT_SSH_KNOWNHOSTS, known_hosts);
    curl_easy_setopt(curl, CURLOPT_SSH_KEYFUNCTION, check_host_key);
}

/* Both structures are on the caller's stack and are used until the transfer ends. The size set
   here is the total that forward_progress compares with, and CURLOPT_NOPROGRESS must be 0:
   otherwise forward_progress is never called, and neither the cancelling through it nor the TLS
   wait happens. */
static void apply_upload_options(CURL *curl, struct upload_source *source,
                                 struct progress_forwarder *forwarder)
{
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_from_memory);
    curl_easy_setopt(curl, CURLOPT_READDATA, source);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, (curl_off_t)source->length);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, forward_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, forwarder);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, note_socket);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, source);
}

/* The common end of the transfer calls: the handle is gone afterwards. libcurl's detailed text is
   preferred, and the general one for the code is used when it wrote none. On success `error` is
   left as it was. */
static int finish_transfer(CURL *curl, CURLcode code, const char *curl_error, char *error,
                           size_t error_size)
{
    if (code != CURLE_OK && error != NULL && error_size != 0)
        snprintf(error, error_size, "%s", curl_error[0] != '\0' ? curl_error
                                                                : curl_easy_strerror(code));
    curl_easy_cleanup(curl);
    return (int)code;
}

/* Sends `data` to `url` and, when both names are set, renames on the same connection. libcurl runs
   the commands after the data only if the transfer went well, so the final name never stands for
   half a file. With either name missing or empty, the file keeps the name in the URL. */
int kavlo_upload(const char *url, const char *user, const char *password, const void *data,
                 int64_t length, const char *temp_name, const char *final_name, int require_tls,
                 int passive, int verify, long stall_seconds, upload_progress_fn progress,
                 void *progress_ctx, struct transfer_cut *cut, char *error, size_t error_size,
                 char *reply, size_t reply_size)
{
    /* Emptied before the first refusal, so that the caller never takes an older reply for this
       call's. */
    if (reply != NULL && reply_size != 0)
        reply[0] = '\0';
    init_curl_once();
    if (has_line_break(url) || has_line_break(temp_name) || has_line_break(final_name)
        || has_line_break(user)) {
        write_error(error, error_size, "nombre no válido");
        return -2;
    }
    /* "RNFR ", 1800 characters and the terminator take 1806 of the 2048 bytes below, so snprintf
       can't shorten a name and make the rename hit another file. */
    if (temp_name != NULL && final_name != NULL
        && (strlen(temp_name) > 1800 || strlen(final_name) > 1800)) {
        write_error(error, error_size, "nombre demasiado largo");
        return -2;
    }
    CURL *curl = curl_easy_init();
    if (curl == NULL) {
        write_error(error, error_size, "no se pudo iniciar la conexión");
        return -1;
    }
    char curl_error[CURL_ERROR_SIZE];
    curl_error[0] = '\0';
    apply_common_options(curl, url, "ftp,ftps", user, password, curl_error, stall_seconds);
    apply_ftp_options(curl, require_tls, passive, verify);

    /* TLS comes either from require_tls or from the scheme itself, and both need the wait for the
       last bytes. */
    const int tls = require_tls == 1 || (url != NULL && strncmp(url, "ftps:", 5) == 0);
    struct upload_source source = { data, length, 0, tls, 0, stall_seconds, CURL_SOCKET_BAD, cut };
    struct progress_forwarder forwarder = { progress, progress_ctx, &source };
    apply_upload_options(curl, &source, &forwarder);
    apply_cut(curl, cut);
    struct reply_catcher catcher = { "", 0, reply, reply_size };
    apply_reply_catcher(curl, &catcher);

    char rename_from[2048];
    char rename_to[2048];
    struct curl_slist *commands = NULL;
    if (is_set(temp_name) && is_set(final_name)) {
        snprintf(rename_from, sizeof rename_from, "RNFR %s", temp_name);
        snprintf(rename_to, sizeof rename_to, "RNTO %s", final_name);
        /* The server accepts RNTO only straight after RNFR, and the list is sent in this order. */
        commands = curl_slist_append(commands, rename_from);
        commands = curl_slist_append(commands, rename_to);
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, commands);
    }
    const CURLcode code = curl_easy_perform(curl);
    /* The option keeps just the pointer, so the list is freed only after the perform. */
    curl_slist_free_all(commands);
    return finish_transfer(curl, code, curl_error, error, error_size);
}

/* Lists the folder and throws the names away. A listing needs a data connection, so a wrong
   passive setting or a firewall shows up here too, not just a bad login. */
int kavlo_check(const char *url, const char *user, const char *password, int require_tls,
                int passive, int verify, long stall_seconds, char *error, size_t error_size)
{
    init_curl_once();
    CURL *curl = curl_easy_init();
    if (curl == NULL) {
        write_error(error, error_size, "no se pudo iniciar la conexión");
        return -1;
    }
    char curl_error[CURL_ERROR_SIZE];
    curl_error[0] = '\0';
    apply_common_options(curl, url, "ftp,ftps", user, password, curl_error, stall_seconds);
    apply_ftp_options(curl, require_tls, passive, verify);
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_listing);
    const CURLcode code = curl_easy_perform(curl);
    return finish_transfer(curl, code, curl_error, error, error_size);
}

/* `commands` ends with a null pointer and may itself be null. They run in order once the file is
   complete, and the first that fails makes the call fail, unless libcurl's "*" stands before it. */
int kavlo_sftp_upload(const char *url, const char *user, const char *password,
                      const char *known_hosts, const void *data, int64_t length,
                      const char *const *commands, long stall_seconds, upload_progress_fn progress,
                      void *progress_ctx, struct transfer_cut *cut, char *error, size_t error_size)
{
    init_curl_once();
    int bad_name = has_line_break(url) || has_line_break(user);
    int too_long = 0;
    /* All commands are looked over before connecting, so a bad one at the end doesn't leave the
       file sent and the earlier ones carried out. */
    for (const char *const *command = commands; command != NULL && *command != NULL; ++command) {
        bad_name = bad_name || has_line_break(*command);
        too_long = too_long || strlen(*command) > 4000;
    }
    if (bad_name) {
        write_error(error, error_size, "nombre no válido");
        return -2;
    }
    if (too_long) {
        write_error(error, error_size, "nombre demasiado largo");
        return -2;
    }
    CURL *curl = curl_easy_init();
    if (curl == NULL) {
        write_error(error, error_size, "no se pudo iniciar la conexión");
        return -1;
    }
    char curl_error[CURL_ERROR_SIZE];
    curl_error[0] = '\0';
    apply_common_options(curl, url, "sftp", user, password, curl_error, stall_seconds);
    apply_sftp_options(curl, known_hosts);

    /* No drain: SFTP carries the data inside its one SSH connection, where the server confirms
       each write. */
    struct upload_source source = { data, length, 0, 0, 0, stall_seconds, CURL_SOCKET_BAD, cut };
    struct progress_forwarder forwarder = { progress, progress_ctx, &source };
    apply_upload_options(curl, &source, &forwarder);
    apply_cut(curl, cut);

    struct curl_slist *list = NULL;
    for (const char *const *command = commands; command != NULL && *command != NULL; ++command)
        list = curl_slist_append(list, *command);
    if (list != NULL)
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, list);
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(list);
    return finish_transfer(curl, code, curl_error, error, error_size);
}

/* CURLOPT_DIRLISTONLY isn't set, so `listing` gets whole directory lines with rights, size and
   date besides the name, in pieces that needn't end where a line does. */
int kavlo_sftp_list(const char *url, const char *user, const char *password,
                    const char *known_hosts, long stall_seconds, listing_fn listing,
                    void *listing_ctx, char *error, size_t error_size)
{
    init_curl_once();
    if (has_line_break(url) || has_line_break(user)) {
        write_error(error, error_size, "nombre no válido");
        return -2;
    }
    CURL *curl = curl_easy_init();
    if (curl == NULL) {
        write_error(error, error_size, "no se pudo iniciar la conexión");
        return -1;
    }
    char curl_error[CURL_ERROR_SIZE];
    curl_error[0] = '\0';
    apply_common_options(curl, url, "sftp", user, password, curl_error, stall_seconds);
    apply_sftp_options(curl, known_hosts);
    struct listing_forwarder forwarder = { listing, listing_ctx };
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, forward_listing);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &forwarder);
    const CURLcode code = curl_easy_perform(curl);
    return finish_transfer(curl, code, curl_error, error, error_size);
}

/* The connection settings of the housekeeping calls below, for the three schemes. */
static CURL *start_session(const char *url, const char *user, const char *password,
                           const char *known_hosts, int require_tls, int passive, int verify,
                           long stall_seconds, char *curl_error, char *error, size_t error_size)
{
    init_curl_once();
    if (has_line_break(url) || has_line_break(user)) {
        write_error(error, error_size, "nombre no válido");
        return NULL;
    }
    CURL *curl = curl_easy_init();
    if (curl == NULL) {
        write_error(error, error_size, "no se pudo iniciar la conexión");
        return NULL;
    }
    curl_error[0] = '\0';
    apply_common_options(curl, url, "ftp,ftps,sftp", user, password, curl_error, stall_seconds);
    /* What libcurl would print of a file it only looks at goes nowhere. */
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, discard_listing);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_listing);
    /* An FTP or FTPS session ignores `known_hosts`, and an SFTP session ignores the TLS, passive
       and verify values. */
    if (strncmp(url, "sftp:", 5) == 0)
        apply_sftp_options(curl, known_hosts);
    else
        apply_ftp_options(curl, require_tls, passive, verify);
    /* From here the handle is the caller's, to be ended with finish_transfer. */
    return curl;
}

/* -1 with the text of a call refused before connecting (start_session). */
static int refused_before_connecting(const char *url, const char *user)
{
    /* A null handle doesn't tell why it was refused, so the test of start_session is made again to
       tell a bad name from a handle that couldn't be made. */
    return has_line_break(url) || has_line_break(user) ? -2 : -1;
}

int kavlo_ftp_list(const char *url, const char *user, const char *password, int require_tls,
                   int passive, int verify, long stall_seconds, listing_fn listing,
                   void *listing_ctx, char *error, size_t error_size)
{
    char curl_error[CURL_ERROR_SIZE];
    CURL *curl = start_session(url, user, password, NULL, require_tls, passive, verify,
                               stall_seconds, curl_error, error, error_size);
    if (curl == NULL)
        return refused_before_connecting(url, user);
    struct listing_forwarder forwarder = { listing, listing_ctx };
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, forward_listing);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &forwarder);
    /* Most servers leave names that start with a dot out of a listing unless asked with "-a";
     * a server that takes "-a" for a name refuses it, and then lists everything anyway. */
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NLST -a");
    CURLcode code = curl_easy_perform(curl);
    /* A second try makes sense only when the server refused. The two excluded codes mean that a
       callback stopped the transfer, CURLE_WRITE_ERROR being what a non-zero answer of `listing`
       leads to. */
    if (code != CURLE_OK && code != CURLE_ABORTED_BY_CALLBACK && code != CURLE_WRITE_ERROR) {
        /* Null brings back libcurl's own command, a plain NLST because of CURLOPT_DIRLISTONLY. */
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, NULL);
        curl_error[0] = '\0';
        code = curl_easy_perform(curl);
    }
    return finish_transfer(curl, code, curl_error, error, error_size);
}

/* Runs commands without moving a file. Each may fail on its own without stopping those after it,
   so a result of 0 says that the session worked, not that every command did. */
int kavlo_commands(const char *url, const char *user, const char *password,
                   const char *known_hosts, int require_tls, int passive, int verify,
                   long stall_seconds, const char *const *commands, char *error,
                   size_t error_size)
{
    for (const char *const *command = commands; command != NULL && *command != NULL; ++command) {
        if (has_line_break(*command)) {
            write_error(error, error_size, "nombre no válido");
            return -2;
        }
    }
    char curl_error[CURL_ERROR_SIZE];
    CURL *curl = start_session(url, user, password, known_hosts, require_tls, passive, verify,
                               stall_seconds, curl_error, error, error_size);
    if (curl == NULL)
        return refused_before_connecting(url, user);
    struct curl_slist *list = NULL;
    for (const char *const *command = commands; command != NULL && *command != NULL; ++command) {
        /* A command that may fail starts with "*", which libcurl takes for that. */
        char line[4100];
        /* "DELE a.jpg" becomes "*DELE a.jpg". curl_slist_append copies the text, so the buffer can
           be filled again for the next command. */
        snprintf(line, sizeof line, "*%s", *command);
        list = curl_slist_append(list, line);
    }
    /* No listing is fetched: the session is there only for its commands. */
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    /* FTP: in the folder, after libcurl has gone into it; SFTP: paths are whole. */
    curl_easy_setopt(curl, strncmp(url, "sftp:", 5) == 0 ? CURLOPT_QUOTE : CURLOPT_POSTQUOTE,
                     list);
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(list);
    return finish_transfer(curl, code, curl_error, error, error_size);
}

/* `urls` ends with a null pointer, and `times` needs a slot for each URL before it. With three
   files, the second one gone, it might hold 100, -1 and 300 while the call returns 0. After a
   failure that ends the loop, the slots behind it keep what the caller had put there. */
int kavlo_file_times(const char *const *urls, const char *user, const char *password,
                     const char *known_hosts, int require_tls, int passive, int verify,
                     long stall_seconds, int64_t *times, char *error, size_t error_size)
{
    if (urls == NULL || urls[0] == NULL)
        return 0;
    char curl_error[CURL_ERROR_SIZE];
    CURL *curl = start_session(urls[0], user, password, known_hosts, require_tls, passive,
                               verify, stall_seconds, curl_error, error, error_size);
    if (curl == NULL)
        return refused_before_connecting(urls[0], user);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
    /* Only look: a missing folder is not made for this. */
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, (long)CURLFTP_CREATE_DIR_NONE);
    CURLcode code = CURLE_OK;
    /* One connection: the handle keeps it from one file to the next. */
    for (size_t i = 0; urls[i] != NULL; ++i) {
        /* Written first, so that a refused name, a missing file and a server that tells no time
           all read as -1. */
        times[i] = -1;
        if (has_line_break(urls[i]))
            continue;
        curl_easy_setopt(curl, CURLOPT_URL, urls[i]);
        curl_error[0] = '\0';
        const CURLcode one = curl_easy_perform(curl);
        long seconds = -1;
        if (one == CURLE_OK && curl_easy_getinfo(curl, CURLINFO_FILETIME, &seconds) == CURLE_OK)
            times[i] = seconds;
        /* A file gone meanwhile is no failure of the call; a lost connection is. */
        if (one != CURLE_OK && one != CURLE_REMOTE_FILE_NOT_FOUND
            && one != CURLE_FTP_COULDNT_RETR_FILE)
            code = one;
        if (code != CURLE_OK)
            break;
    }
    return finish_transfer(curl, code, curl_error, error, error_size);
}

/* The size libcurl tells of a file it only looks at, as the header line "Content-Length: N". */
static size_t note_length(char *data, size_t size, size_t count, void *userdata)
{
    const size_t n = size * count;
    static const char prefix[] = "Content-Length: ";
    const size_t prefix_length = sizeof prefix - 1;
    /* The data has no terminating zero, so the digits are copied first; a line under 64 bytes
       leaves room for one. "Content-Length: 5120" with its line break has 22 bytes: 16 of prefix,
       then six copied, of which strtoll reads 5120 and stops at the line break. */
    if (n > prefix_length && n < 64 && strncmp(data, prefix, prefix_length) == 0) {
        char digits[64];
        memcpy(digits, data + prefix_length, n - prefix_length);
        digits[n - prefix_length] = '\0';
        char *end = NULL;
        const long long value = strtoll(digits, &end, 10);
        if (end != digits && value >= 0)
            *(int64_t *)userdata = (int64_t)value;
    }
    /* Other header lines are taken as well, since a smaller count would end the transfer. */
    return n;
}

/* Looks for a file under `name_url` and, when there is none, renames the temporary file to the
   final name. Both steps share one connection, which keeps the time between them short.
   `taken_size` tells what was found: a size, -2 for a file whose size isn't known, or -1 when no
   file was found. A file found is a success with nothing renamed, so the caller must read
   `taken_size` as well as the result. Without both names it only looks. */
int kavlo_ftp_claim(const char *name_url, const char *folder_url, const char *temp_name,
                    const char *final_name, const char *user, const char *password,
                    int require_tls, int passive, int verify, long stall_seconds,
                    struct transfer_cut *cut, int64_t *taken_size, char *error,
                    size_t error_size, char *reply, size_t reply_size)
{
    if (reply != NULL && reply_size != 0)
        reply[0] = '\0';
    if (taken_size != NULL)
        *taken_size = -1;
    if (has_line_break(folder_url) || has_line_break(temp_name) || has_line_break(final_name)) {
        write_error(error, error_size, "nombre no válido");
        return -2;
    }
    if (temp_name != NULL && final_name != NULL
        && (strlen(temp_name) > 1800 || strlen(final_name) > 1800)) {
        write_error(error, error_size, "nombre demasiado largo");
        return -2;
    }
    char curl_error[CURL_ERROR_SIZE];
    CURL *curl = start_session(name_url, user, password, NULL, require_tls, passive, verify,
                               stall_seconds, curl_error, error, error_size);
    if (curl == NULL)
        return refused_before_connecting(name_url, user);
    apply_cut(curl, cut);
    struct reply_catcher catcher = { "", 0, reply, reply_size };
    apply_reply_catcher(curl, &catcher);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    /* Only look: a missing folder holds no file. */
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, (long)CURLFTP_CREATE_DIR_NONE);
    int64_t length = -1;
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, note_length);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &length);
    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        curl_off_t size = -1;
        /* The size comes from libcurl's own record or, when that has none, from the header line
           caught by note_length. */
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK
            || size < 0)
            size = (curl_off_t)length;
        if (taken_size != NULL)
            *taken_size = size >= 0 ? (int64_t)size : -2;
        return finish_transfer(curl, code, curl_error, error, error_size);
    }
    /* CURLE_REMOTE_ACCESS_DENIED means that the folder couldn't be entered. For a mere look that
       is as good as no file; with a temporary file waiting in that folder it is a real failure. */
    const int absent = code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_FTP_COULDNT_RETR_FILE
                       || (code == CURLE_REMOTE_ACCESS_DENIED && !is_set(temp_name));
    /* Ends here for a failed look and for a look without a rename. An absent file then gives 0,
       with `taken_size` still -1. */
    if (!absent || !is_set(temp_name) || !is_set(final_name))
        return finish_transfer(curl, absent ? CURLE_OK : code, curl_error, error, error_size);

    char rename_from[2048];
    char rename_to[2048];
    snprintf(rename_from, sizeof rename_from, "RNFR %s", temp_name);
    snprintf(rename_to, sizeof rename_to, "RNTO %s", final_name);
    struct curl_slist *commands = NULL;
    commands = curl_slist_append(commands, rename_from);
    commands = curl_slist_append(commands, rename_to);
    /* The same handle keeps the connection: the rename follows the look on it. */
    curl_easy_setopt(curl, CURLOPT_URL, folder_url);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, discard_listing);
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, commands);
    /* Removes the text that the look left when it found no file, so that it can't be shown for a
       failed rename. */
    curl_error[0] = '\0';
    code = curl_easy_perform(curl);
    curl_slist_free_all(commands);
    return finish_transfer(curl, code, curl_error, error, error_size);
}

int kavlo_sftp_rename(const char *folder_url, const char *user, const char *password,
                      const char *known_hosts, long stall_seconds, const char *from,
                      const char *to, char *error, size_t error_size)
{
    if (has_line_break(from) || has_line_break(to)) {
        write_error(error, error_size, "nombre no válido");
        return -2;
    }
    /* "rename ", two paths of 4000, the blank between them and the terminator take 8009 of the
       8020 bytes below. */
    if (strlen(from) > 4000 || strlen(to) > 4000) {
        write_error(error, error_size, "nombre demasiado largo");
        return -2;
    }
    char curl_error[CURL_ERROR_SIZE];
    /* The 0, 1 and 1 are FTP settings, which start_session doesn't apply to an "sftp:" URL. */
    CURL *curl = start_session(folder_url, user, password, known_hosts, 0, 1, 1, stall_seconds,
                               curl_error, error, error_size);
    if (curl == NULL)
        return refused_before_connecting(folder_url, user);
    char line[8020];
    /* libcurl splits this line at blanks, so a path that contains one must already come quoted. No
       "*" goes in front: a refused rename has to fail the call, unlike the commands of
       kavlo_commands. */
    snprintf(line, sizeof line, "rename %s %s", from, to);
    struct curl_slist *list = curl_slist_append(NULL, line);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_QUOTE, list);
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(list);
    return finish_transfer(curl, code, curl_error, error, error_size);
}

/* Downloads one file and passes it on piece by piece, holding none of it here. `listing` can end
   it early with a non-zero answer, and the call then returns CURLE_WRITE_ERROR. */
int kavlo_fetch(const char *url, const char *user, const char *password, const char *known_hosts,
                int require_tls, int passive, int verify, long stall_seconds, listing_fn listing,
                void *listing_ctx, char *error, size_t error_size)
{
    char curl_error[CURL_ERROR_SIZE];
    CURL *curl = start_session(url, user, password, known_hosts, require_tls, passive, verify,
                               stall_seconds, curl_error, error, error_size);
    if (curl == NULL)
        return refused_before_connecting(url, user);
    struct listing_forwarder forwarder = { listing, listing_ctx };
    /* Reading a file must not make the folders of its path. */
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, (long)CURLFTP_CREATE_DIR_NONE);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, forward_listing);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &forwarder);
    const CURLcode code = curl_easy_perform(curl);
    return finish_transfer(curl, code, curl_error, error, error_size);
}
