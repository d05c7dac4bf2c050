#pragma once

// The tabs of the IPTC sheet.
enum class IPTCTab {
    photos,
    templates,
    codes,
};
