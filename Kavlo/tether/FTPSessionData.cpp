// The data channel of an FTP session and the uploads it receives.

#include "tether/FTPSession.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "tether/FTPDataConnection.h"
#include "tether/FTPFiles.h"
#include "tether/FTPServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

// Drops whatever data channel was there, then listens on a port chosen by the system (port 0). The
// extended answer (229) names only the port, while the plain one (227) also needs this computer's
// IPv4 address, so only that path can fail for lack of one.
void FTPSession::openPassive(bool extended)
{
    closeData();
    auto *listener = new FTPPassiveListener(this);
    if (!listener->listen(QHostAddress::Any, 0)) {
        delete listener;
        reply(425, QStringLiteral("No se pudo abrir el canal de datos"));
        return;
    }
    m_pasv = listener;
    connect(listener, &FTPPassiveListener::accepted, this,
        [this, listener](int descriptor) { acceptData(listener, descriptor); });
    const quint16 port = listener->serverPort();
    if (extended) {
        reply(229, QStringLiteral("Modo pasivo (|||%1|)").arg(port));
        return;
    }
    const std::optional<quint32> address = localIPv4();
    if (!address) {
        reply(425, QStringLiteral("No se sabe la dirección de este ordenador"));
        return;
    }
    QStringList numbers;
    for (const int shift : { 24, 16, 8, 0 })
        numbers.append(QString::number((*address >> shift) & 0xFF));
    numbers.append(QString::number(port / 256));
    numbers.append(QString::number(port % 256));
    reply(227, QStringLiteral("Modo pasivo (") + numbers.join(QLatin1Char(',')) + QLatin1Char(')'));
}

// Takes the connection a passive listener accepted and, if a command is already waiting for it,
// runs that command's body. If none waits yet, the connection stays in m_data for the next
// withDataConnection.
void FTPSession::acceptData(FTPPassiveListener *listener, int descriptor)
{
    auto *connection = new FTPDataConnection(descriptor, this);
    // Only the camera itself may connect, once, to the listener of the current wait.
    if (m_closed || m_data || m_pasv != listener
        || FTP::hostText(connection->peerAddress()) != m_ip) {
        delete connection;
        return;
    }
    m_data = connection;
    // With m_pasv cleared, a further signal from this listener fails the check above. Deletion is
    // deferred because this runs inside the listener's own signal.
    m_pasv->close();
    m_pasv->deleteLater();
    m_pasv = nullptr;
    if (m_waitingData) {
        // The body is moved out and the watch stopped before the body runs: openUpload arms the
        // same timer for stalls, and stopping it afterwards would cancel that new watch.
        const std::function<void()> body = std::move(m_waitingData);
        m_waitingData = nullptr;
        m_dataWatch->stop();
        m_watchAction = nullptr;
        body();
    }
}

// Prefers the local end of the control connection, the address the camera has already reached.
// When that end is known its result is final, even if it holds no IPv4 address; the computer's own
// address list is only consulted when it is null.
std::optional<quint32> FTPSession::localIPv4() const
{
    const QHostAddress local = m_ctrl->localAddress();
    if (!local.isNull())
        return FTP::ipv4Of(local);
    const QStringList addresses = FTP::localIPv4Addresses();
    for (const QString &text : addresses) {
        const QHostAddress address(text);
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toIPv4Address();
    }
    return std::nullopt;
}

// Remembers where to connect for the next transfer; the connection itself is made later, in
// withDataConnection. An empty target only sends the refusal and leaves the present channel as it
// was.
void FTPSession::setActiveTarget(const std::optional<FTP::Target> &target, const QString &refusal)
{
    if (!target) {
        reply(501, refusal);
        return;
    }
    // Must come before the assignment, because closeData also clears m_activeTarget.
    closeData();
    m_activeTarget = target;
    // A link-local address is only reachable through an interface, which the command cannot
    // name: it is the one the camera's control connection came in on.
    if (m_activeTarget->address.protocol() == QAbstractSocket::IPv6Protocol
        && m_activeTarget->address.scopeId().isEmpty()) {
        m_activeTarget->address.setScopeId(m_ctrl->peerAddress().scopeId());
    }
    reply(200, QStringLiteral("Vale"));
}

// Runs `body` once a data connection exists: at once if one is open, when the camera connects in
// passive mode, or after connecting out to the active target. m_busy stays set during the wait, so
// the body has to finish with endCommand, as the failure paths here do. Only the last branch, with
// no channel prepared, clears the flag itself.
void FTPSession::withDataConnection(std::function<void()> body)
{
    m_busy = true;
    if (m_data) {
        body();
    } else if (m_pasv) {
        m_waitingData = std::move(body);
        armDataWatch(m_server->timeouts().dataConnection, [this] {
            if (!m_waitingData)
                return;
            closeData();
            reply(425, QStringLiteral("La cámara no ha abierto el canal de datos"));
            endCommand();
        });
    } else if (m_activeTarget) {
        auto *connection
            = new FTPDataConnection(m_activeTarget->address, m_activeTarget->port, this);
        m_data = connection;
        // Shared by the failure signal and the timeout. Whichever comes first clears m_data
        // through closeData, so the other finds a different pointer and does not reply a second
        // time.
        const auto cannotConnect = [this, connection] {
            if (m_data != connection)
                return;
            closeData();
            reply(425, QStringLiteral("No se pudo conectar con la cámara"));
            endCommand();
        };
        connect(connection, &FTPDataConnection::connected, this, [this, connection, body] {
            if (m_data != connection)
                return;
            // The wait for the connection is over; the watch is cleared before the body so that
            // one armed by the body survives.
            m_dataWatch->stop();
            m_watchAction = nullptr;
            body();
        });
        connect(connection, &FTPDataConnection::failed, this, cannotConnect);
        armDataWatch(m_server->timeouts().dataConnection, cannotConnect);
    } else {
        reply(425, QStringLiteral("Usa PASV o PORT antes"));
        m_busy = false;
    }
}

// One timer serves both the wait for a connection and the stall check of an upload, so arming it
// replaces the earlier action. receiveChunks restarts only the timer and keeps the action.
void FTPSession::armDataWatch(std::chrono::milliseconds wait, std::function<void()> action)
{
    m_watchAction = std::move(action);
    m_dataWatch->start(wait);
}

// Brings the session back to having no data channel, whatever state it was in; parts that are
// absent are skipped. It also deletes an unfinished upload, and forgets the active target, so a
// PORT address serves one transfer. Sockets are deleted later because callers may be running
// inside their signals.
void FTPSession::closeData()
{
    m_dataWatch->stop();
    m_watchAction = nullptr;
    dropUpload();
    if (m_data) {
        m_data->cancel();
        m_data->deleteLater();
        m_data = nullptr;
    }
    if (m_pasv) {
        m_pasv->close();
        m_pasv->deleteLater();
        m_pasv = nullptr;
    }
    m_waitingData = nullptr;
    m_activeTarget.reset();
}

// Answers with an empty listing: no entry is written between 150 and the end of sending. Uses
// m_data unchecked, so it needs an open data connection.
void FTPSession::sendListing()
{
    reply(150, QStringLiteral("Lista"));
    m_data->finishSending();
    // Closing waits for a later turn of the event loop instead of following finishSending
    // directly. The session may have been closed by then, hence the check.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_closed)
                return;
            closeData();
            reply(226, QStringLiteral("Hecho"));
            endCommand();
        },
        Qt::QueuedConnection);
}

void FTPSession::beginStore(const QString &name)
{
    // Checked before m_busy is set, so this refusal needs no endCommand. Exactly 512 MiB free is
    // still refused.
    if (FTP::freeSpace(m_folder) <= minimumFreeSpace) {
        reply(452, QStringLiteral("No queda espacio en el disco del ordenador"));
        return;
    }
    const QString temporaryPath = m_folder + QLatin1Char('/') + FTP::temporaryUploadName();
    withDataConnection([this, temporaryPath, name] { openUpload(temporaryPath, name); });
}

// Body of a store command, run once the data connection is open. Creates the temporary file and
// starts reception; from then on receiveChunks, the stall watch or closeData ends the upload.
void FTPSession::openUpload(const QString &temporaryPath, const QString &name)
{
    // Never through a link, never over a file that is there.
    const int fd = ::open(FileNames::encode(temporaryPath).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        closeData();
        reply(553, QStringLiteral("No se puede escribir en la carpeta"));
        endCommand();
        return;
    }
    // From here m_upload owns the descriptor and the file, so any closeData closes the one and
    // deletes the other.
    m_upload = Upload { fd, temporaryPath, name, 0 };
    reply(150, QStringLiteral("Recibiendo ") + name);
    m_block.resize(dataBlock);
    // Connected before reading starts, so that the first signal finds its receiver.
    connect(m_data, &FTPDataConnection::readyRead, this, &FTPSession::receiveChunks);
    m_data->startReading();
    armDataWatch(m_server->timeouts().stalledUpload,
        [this] { abandonUpload(426, QStringLiteral("La cámara ha dejado de enviar")); });
}

// Takes one block from the connection per signal and appends it to the temporary file. The end of
// the data leads to finishUpload, a cut connection to abandonUpload.
void FTPSession::receiveChunks()
{
    if (!m_upload || !m_data)
        return;
    qsizetype count = 0;
    switch (m_data->read(m_block, count)) {
    case FTPDataConnection::ReadResult::none:
        return;
    case FTPDataConnection::ReadResult::cut:
        abandonUpload(426, QStringLiteral("Conexión cortada"));
        return;
    case FTPDataConnection::ReadResult::end:
        finishUpload();
        return;
    case FTPDataConnection::ReadResult::data:
        break;
    }
    // Tested before writing, so the file never grows past the limit. With 100 bytes left below 16
    // GiB, a block of 100 is accepted and one of 101 abandons the upload.
    const qint64 total = m_upload->written + count;
    if (total > maximumUpload) {
        abandonUpload(552, QStringLiteral("Archivo demasiado grande"));
        return;
    }
    if (!AtomicFile::writeAll(m_upload->fd, m_block.constData(), count)) {
        abandonUpload(452, QStringLiteral("Disco lleno o sin permiso"));
        return;
    }
    m_upload->written = total;
    // Restarted after each block written, so the limit is on silence, not on the length of the
    // whole upload.
    m_dataWatch->start(m_server->timeouts().stalledUpload);
}

// closeData deletes the partial file through dropUpload, so the file is already gone when the
// camera reads the error.
void FTPSession::abandonUpload(int code, const QString &text)
{
    closeData();
    reply(code, text);
    endCommand();
}

// Checks the received file and moves it from its temporary name to its final one.
void FTPSession::finishUpload()
{
    const Upload upload = *m_upload;
    // Emptied before closeData, which would otherwise delete the finished file through dropUpload.
    // From here on this method alone must remove the file when it refuses it.
    m_upload.reset();
    ::close(upload.fd);
    closeData();
    // dropUpload frees the block only when an upload is present, so it is released here.
    m_block = QByteArray();
    const QByteArray temporary = FileNames::encode(upload.temporaryPath);
    const auto refuse = [&](int code, const QString &text) {
        ::unlink(temporary.constData());
        reply(code, text);
        endCommand();
    };
    // An empty file is refused unless its name ends in .tmp in any case: 0 bytes as "a.jpg" gives
    // 451, as "a.TMP" goes on to the next check.
    if (upload.written == 0 && !upload.name.toLower().endsWith(QLatin1String(".tmp")))
        return refuse(451, QStringLiteral("Archivo vacío"));
    if (!FTP::isCompleteImage(upload.temporaryPath, upload.name))
        return refuse(426, QStringLiteral("Imagen incompleta"));
    const std::optional<QString> placed
        = FTP::placeFile(m_folder, upload.temporaryPath, upload.name);
    if (!placed)
        return refuse(451, QStringLiteral("No se pudo guardar"));
    // Maps the name the camera sent, in lower case, to the name the file has on disk: "/x/A.JPG"
    // is kept as "A.JPG".
    m_stored.insert(upload.name.toLower(), placed->mid(placed->lastIndexOf(QLatin1Char('/')) + 1));
    reply(226, QStringLiteral("Recibida"));
    if (m_server)
        m_server->report(FTPReceiver::Event::Kind::file, *placed);
    endCommand();
}

// Closes and deletes the partial file. Does nothing without an upload, which lets closeData call
// it every time.
void FTPSession::dropUpload()
{
    if (!m_upload)
        return;
    ::close(m_upload->fd);
    ::unlink(FileNames::encode(m_upload->temporaryPath).constData());
    m_upload.reset();
    m_block = QByteArray();
}
