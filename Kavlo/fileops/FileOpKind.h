#pragma once

// Whether a file operation copies the photos' files or moves them.
enum class FileOpKind {
    copy,
    move,
};
