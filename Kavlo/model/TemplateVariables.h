#pragma once

#include <QString>

#include <optional>

struct IPTCData;
struct PhotoMeta;

// What an expanded text is for: a text of the photo (a caption) or a file or folder name.
enum class TemplateUse {
    text,
    fileName,
};

// Replaces the variables of a text written once for many photos with one photo's values:
// "{fecha}" (05/03/2025), "{fecha_larga}" (5 de marzo de 2025), "{dia}", "{mes}",
// "{mes_nombre}" (marzo), "{año}" and "{ano}", "{hora}" (17:40) from the capture date (now when
// the photo has none), "{archivo}" and "{nombre}" from the file, "{camara}"/"{cámara}",
// "{objetivo}" and "{focal}" from the metadata, and "{autor}", "{ciudad}", "{pais}"/"{país}" and
// "{evento}" from the IPTC values. Dates are Spanish, in the system's time zone. Variables match
// exactly, braces and letter case included; any other text in braces stays, and an inserted
// value is never expanded in turn.
//
// For a file name every inserted value is made safe first: unsafe characters become "_", "/",
// "\" and ":" become "-", surrounding spaces and tabs go, and "." or ".." becomes "_".
QString expandTemplateVariables(const QString &text, const std::optional<PhotoMeta> &meta,
    const QString &file, const IPTCData &iptc, TemplateUse use);
