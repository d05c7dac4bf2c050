/*
 * Serves one camera's control connection: it cuts incoming bytes into lines, runs them as FTP
 * commands one at a time and writes the replies. Bytes gather in m_buffer, processLines() takes
 * out whole lines and handleCommand() acts on them. A command that finishes later sets m_busy,
 * which holds back the following lines until endCommand() resumes them. Endings such as a timeout,
 * QUIT, a lost connection or too many wrong passwords go through close(), which sets m_closed and
 * leaves the server's table; since a call may close the session underneath its caller, code checks
 * m_closed before going on.
 */
#include "tether/FTPSession.h"

#include "tether/FTPDataConnection.h"
#include "tether/FTPFiles.h"
#include "tether/FTPNames.h"
#include "tether/FTPServer.h"

#include <QTcpSocket>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

// Verbs served before login.
bool allowedBeforeLogin(const QString &verb)
{
    static const QStringList verbs { QStringLiteral("USER"), QStringLiteral("PASS"),
        QStringLiteral("QUIT"), QStringLiteral("FEAT"), QStringLiteral("SYST"),
        QStringLiteral("AUTH"), QStringLiteral("OPTS"), QStringLiteral("NOOP"),
        QStringLiteral("HELP") };
    return verbs.contains(verb);
}

bool isOneOf(const QString &verb, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (verb == QLatin1String(word))
            return true;
    }
    return false;
}

// The first `count` characters as the user sees them: an emoji or a letter with its accent
// marks counts once and is kept whole.
QString leftCharacters(const QString &text, qsizetype count)
{
    // A character takes at least one UTF-16 unit, so a text this short needs no search. Otherwise
    // the cut falls on a boundary: for count 2, an e with a separate accent followed by "bc" has 4
    // units, the boundaries are at 2 and 3, and 3 units are kept.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

// Replies that pile up unread end the session: a client that never reads cannot grow it.
constexpr qint64 maxUnsentBytes = 65536;

} // namespace

FTPSession::FTPSession(QTcpSocket *control, const QString &ip, FTPServer *server)
    : QObject(server)
    , m_ctrl(control)
    , m_ip(ip)
    , m_server(server)
    , m_folder(server->folder())
    , m_user(server->user())
    , m_password(server->password())
    , m_idle(new QTimer(this))
    , m_dataWatch(new QTimer(this))
{
    // The socket now belongs to the session and is deleted with it, not with the listener that
    // made it.
    m_ctrl->setParent(this);
    m_idle->setSingleShot(true);
    m_dataWatch->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, &FTPSession::idleExpired);
    connect(m_dataWatch, &QTimer::timeout, this, [this] {
        // A copy: the action may end the data channel, which clears the stored one.
        const std::function<void()> action = m_watchAction;
        if (action)
            action();
    });
}

FTPSession::~FTPSession()
{
    dropUpload();
}

void FTPSession::start()
{
    m_ctrl->setReadBufferSize(controlReadBuffer);
    connect(m_ctrl, &QTcpSocket::readyRead, this, &FTPSession::onReadyRead);
    connect(m_ctrl, &QTcpSocket::disconnected, this, &FTPSession::onDisconnected);
    connect(m_ctrl, &QTcpSocket::errorOccurred, this, &FTPSession::onDisconnected);
    reply(220, QStringLiteral("Kavlo listo para recibir imágenes"));
    armIdleTimer();
    // Bytes that arrived before readyRead was connected raise no new signal by themselves, so they
    // are fetched here.
    if (m_ctrl->bytesAvailable() > 0)
        onReadyRead();
}

void FTPSession::reply(int code, const QString &text)
{
    send(QByteArray::number(code) + ' ' + text.toUtf8() + "\r\n");
}

void FTPSession::send(const QByteArray &bytes)
{
    if (m_closed)
        return;
    m_ctrl->write(bytes);
    if (m_ctrl->bytesToWrite() <= maxUnsentBytes)
        return;
    // Being over the limit is not yet fatal: flush() first hands the system what it will take.
    // With 70,000 bytes waiting, a flush of 10,000 leaves 60,000 and the session lives on.
    m_ctrl->flush();
    if (m_ctrl->bytesToWrite() > maxUnsentBytes)
        close();
}

void FTPSession::onReadyRead()
{
    if (m_closed)
        return;
    const QByteArray bytes = m_ctrl->readAll();
    m_spoken = m_spoken || !bytes.isEmpty();
    m_buffer += bytes;
    // Bytes are read even while a command is busy, so the buffer needs two limits: one for a line
    // that has no end yet, and one for the total of lines waiting their turn.
    if ((m_buffer.size() > maxLineLength && !m_buffer.contains('\n'))
        || m_buffer.size() > maxBuffered) {
        reply(500, QStringLiteral("Línea demasiado larga"));
        close();
        return;
    }
    processLines();
}

// Both disconnected and errorOccurred lead here, so one loss may call it twice; the second call
// finds m_closed set. If a command is still busy, the waiting lines are not served and go with the
// session.
void FTPSession::onDisconnected()
{
    if (m_closed)
        return;
    // The lines that came before the end are served first.
    onReadyRead();
    close();
}

void FTPSession::processLines()
{
    // Keeps commands in order. If "PASS x" with a wrong password and "PWD" arrive together, PWD
    // stays in m_buffer until the failed login has been answered.
    if (m_busy)
        return;
    while (!m_closed) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0)
            return;
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        // The test in onReadyRead() lets a long line pass when the buffer already holds a line
        // end, so the length is tested again for each line.
        if (line.size() > maxLineLength) {
            reply(500, QStringLiteral("Línea demasiado larga"));
            close();
            return;
        }
        // Before login a command does not restart the wait, so sending NOOP again and again does
        // not prolong a connection that never logs in.
        if (m_loggedIn)
            armIdleTimer();
        handleCommand(QString::fromUtf8(line));
        if (m_busy)
            return;
    }
}

void FTPSession::armIdleTimer()
{
    if (!m_server)
        return;
    const FTPReceiver::Timeouts &timeouts = m_server->timeouts();
    m_idle->start(m_loggedIn ? timeouts.idleAfterLogin : timeouts.idleBeforeLogin);
}

void FTPSession::idleExpired()
{
    if (m_closed)
        return;
    // A command in progress is not idleness, so the session gets another full wait.
    if (m_busy) {
        armIdleTimer();
        return;
    }
    // A place held for nothing: the server tells when that kept others out.
    if (!m_loggedIn && m_server)
        m_server->noteHeldConnection(m_ip);
    reply(421, QStringLiteral("Tiempo agotado"));
    close();
}

void FTPSession::giveWay()
{
    if (m_closed)
        return;
    reply(421, QStringLiteral("Demasiadas conexiones"));
    close();
}

void FTPSession::endCommand()
{
    // Cleared first, because processLines() returns at once while it is set.
    m_busy = false;
    if (m_loggedIn)
        armIdleTimer();
    processLines();
}

void FTPSession::close()
{
    if (m_closed)
        return;
    closeData();
    m_closed = true;
    m_idle->stop();
    m_dataWatch->stop();
    // What was written goes out before the connection ends.
    m_ctrl->flush();
    // abort() discards what flush() could not pass on and emits disconnected, which calls
    // onDisconnected() again; m_closed, set above, ends that call. The server schedules the
    // deletion for later, so callers further up the stack can still read m_closed.
    m_ctrl->abort();
    if (m_server)
        m_server->removeSession(this);
}

void FTPSession::handleCommand(const QString &text)
{
    const QString line = FTP::trimBlanks(text);
    if (line.isEmpty())
        return;
    if (FTP::hasControlCharacters(line)) {
        reply(501, QStringLiteral("Orden no válida"));
        return;
    }
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    // The verb is upper-cased and the argument keeps its case: "stor Img_1.jpg" gives STOR and
    // "Img_1.jpg".
    const QString verb = (space < 0 ? line : line.left(space)).toUpper();
    const QString argument = space < 0 ? QString() : FTP::trimBlanks(line.mid(space + 1));
    if (!m_loggedIn && !allowedBeforeLogin(verb)) {
        reply(530, QStringLiteral("Primero el usuario y la contraseña"));
        return;
    }
    const QString ok = QStringLiteral("Vale");
    if (verb == QLatin1String("USER")) {
        if (m_loggedIn) {
            reply(503, QStringLiteral("Ya has entrado"));
            return;
        }
        m_userName = leftCharacters(argument, 64);
        reply(331, QStringLiteral("Contraseña, por favor"));
    } else if (verb == QLatin1String("PASS")) {
        if (m_loggedIn)
            reply(503, QStringLiteral("Ya has entrado"));
        else
            checkPassword(argument);
    } else if (verb == QLatin1String("SYST")) {
        reply(215, QStringLiteral("UNIX Type: L8"));
    } else if (verb == QLatin1String("FEAT")) {
        // Sent whole because reply() writes a single line: in a multi-line answer "211-" opens and
        // "211 " closes.
        send("211-Funciones\r\n PASV\r\n EPSV\r\n UTF8\r\n211 Fin\r\n");
    } else if (verb == QLatin1String("OPTS")) {
        reply(200, ok);
    } else if (isOneOf(verb, { "AUTH", "PBSZ", "PROT" })) {
        reply(502, QStringLiteral("Sin cifrado: usa FTP normal en la cámara"));
    } else if (verb == QLatin1String("HELP")) {
        reply(214, QStringLiteral("Kavlo"));
    } else if (isOneOf(verb, { "NOOP", "TYPE", "MODE", "STRU", "ALLO" })) {
        reply(200, ok);
    } else if (isOneOf(verb, { "PWD", "XPWD" })) {
        reply(257, QLatin1Char('"') + m_cwd + QStringLiteral("\" es la carpeta actual"));
    } else if (isOneOf(verb, { "CWD", "XCWD" })) {
        // Accepted without looking for such a folder. The current directory is not used when
        // naming an upload: fileName() gets m_folder and the argument alone.
        m_cwd = leftCharacters(FTP::resolvePath(m_cwd, argument), 512);
        reply(250, ok);
    } else if (isOneOf(verb, { "CDUP", "XCUP" })) {
        m_cwd = FTP::resolvePath(m_cwd, QStringLiteral(".."));
        reply(250, ok);
    } else if (isOneOf(verb, { "MKD", "XMKD" })) {
        reply(257,
            QLatin1Char('"') + leftCharacters(FTP::resolvePath(m_cwd, argument), 512)
                + QStringLiteral("\" creada"));
    } else if (isOneOf(verb, { "RMD", "XRMD", "DELE" })) {
        // Answered as done, but nothing is deleted.
        reply(250, ok);
    } else if (isOneOf(verb, { "SIZE", "MDTM" })) {
        reply(550, QStringLiteral("No existe"));
    } else if (verb == QLatin1String("REST")) {
        reply(502, QStringLiteral("No se puede continuar una subida a medias"));
    } else if (verb == QLatin1String("PASV")) {
        openPassive(false);
    } else if (verb == QLatin1String("EPSV")) {
        openPassive(true);
    } else if (verb == QLatin1String("PORT")) {
        setActiveTarget(FTP::parsePort(argument, m_ip), QStringLiteral("PORT no válido"));
    } else if (verb == QLatin1String("EPRT")) {
        setActiveTarget(FTP::parseEprt(argument, m_ip), QStringLiteral("EPRT no válido"));
    } else if (isOneOf(verb, { "LIST", "NLST", "MLSD" })) {
        withDataConnection([this] { sendListing(); });
    } else if (isOneOf(verb, { "STOR", "APPE", "STOU" })) {
        if (const std::optional<QString> name = FTP::fileName(m_folder, argument))
            beginStore(*name);
        else
            reply(553, QStringLiteral("Nombre no válido"));
    } else if (verb == QLatin1String("RNFR")) {
        // Cleared first, so that after a failed RNFR an RNTO gets 503 and does not move the file
        // named earlier.
        m_renameFrom.reset();
        const std::optional<QString> name = FTP::fileName(m_folder, argument);
        // The name the camera knows may differ from the one on disk. If m_stored maps "img_1.jpg"
        // to "IMG_1-2.JPG", RNFR IMG_1.JPG looks for the latter; without an entry the name itself
        // is used.
        const std::optional<QString> source = name
            ? FTP::existingFile(m_folder, m_stored.value(name->toLower(), *name))
            : std::nullopt;
        if (!source) {
            reply(550, QStringLiteral("No existe"));
            return;
        }
        m_renameFrom = *source;
        reply(350, QStringLiteral("¿Nombre nuevo?"));
    } else if (verb == QLatin1String("RNTO")) {
        rename(argument);
    } else if (verb == QLatin1String("ABOR")) {
        closeData();
        reply(226, QStringLiteral("Cancelado"));
    } else if (verb == QLatin1String("QUIT")) {
        reply(221, QStringLiteral("Hasta luego"));
        close();
    } else {
        reply(502, QStringLiteral("No disponible"));
    }
}

void FTPSession::checkPassword(const QString &password)
{
    if (!m_server) {
        close();
        return;
    }
    // Comes before the comparison, so during a block even the right password is refused.
    if (!m_server->isAllowed(m_ip)) {
        reply(421, QStringLiteral("Demasiados intentos: espera unos minutos"));
        close();
        return;
    }
    // Both comparisons always run, so the time taken tells nothing.
    const bool userMatches = FTP::constantTimeEquals(m_userName.toLower(), m_user);
    const bool passwordMatches = FTP::constantTimeEquals(password, m_password);
    if (userMatches && passwordMatches) {
        // Set before armIdleTimer(), which then picks the long wait after login in place of the
        // short one.
        m_loggedIn = true;
        m_server->clearFailures(m_ip);
        reply(230, QStringLiteral("Dentro"));
        armIdleTimer();
        m_server->report(FTPReceiver::Event::Kind::client, m_ip);
        return;
    }
    ++m_failedLogins;
    // Holds back further lines until the delayed answer, so passwords sent in one burst are tried
    // one by one, each after its wait.
    m_busy = true;
    // The tenth failure of the address closes this session too.
    m_server->recordFailure(m_ip);
    if (m_closed)
        return;
    QTimer::singleShot(
        m_server->timeouts().failedLoginAnswer, this, &FTPSession::answerFailedLogin);
}

void FTPSession::answerFailedLogin()
{
    if (m_closed)
        return;
    // This count belongs to the session, while the server's covers all sessions of the address.
    // Below the limit the camera may try again and its waiting lines are served; at the limit the
    // session ends.
    if (m_failedLogins < maxFailedLogins) {
        reply(530, QStringLiteral("Usuario o contraseña incorrectos"));
        endCommand();
        return;
    }
    reply(421, QStringLiteral("Demasiados intentos"));
    close();
}

void FTPSession::rename(const QString &argument)
{
    if (!m_renameFrom) {
        reply(503, QStringLiteral("Falta RNFR"));
        return;
    }
    const QString source = *m_renameFrom;
    // Used up whatever the outcome, so another RNTO needs its own RNFR.
    m_renameFrom.reset();
    const std::optional<QString> name = FTP::fileName(m_folder, argument);
    if (!name) {
        reply(553, QStringLiteral("Nombre no válido"));
        return;
    }
    const QString sourcePath = m_folder + QLatin1Char('/') + source;
    // The file may have gone or been replaced since RNFR, so it is checked again.
    if (!FTP::isRegularNonSymlink(sourcePath)) {
        reply(550, QStringLiteral("No existe"));
        return;
    }
    // Same name, same case: nothing is moved and no event is sent. A change of case alone goes on
    // to placeFile().
    if (*name == source) {
        reply(250, QStringLiteral("Vale"));
        return;
    }
    const std::optional<QString> placed = FTP::placeFile(m_folder, sourcePath, *name);
    if (!placed) {
        reply(553, QStringLiteral("No se pudo renombrar"));
        return;
    }
    m_stored.remove(source.toLower());
    // Records the name really given under the one asked for: if B.JPG was placed as
    // "/fotos/B-1.JPG", "b.jpg" maps to "B-1.JPG", and a later RNFR B.JPG finds it.
    m_stored.insert(name->toLower(), placed->mid(placed->lastIndexOf(QLatin1Char('/')) + 1));
    if (m_server)
        m_server->report(FTPReceiver::Event::Kind::file, *placed);
    reply(250, QStringLiteral("Renombrada"));
}
