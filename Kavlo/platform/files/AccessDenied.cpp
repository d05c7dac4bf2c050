/*
 * Tells permission refusals from other failures by the errno value alone.
 */
#include "platform/files/AccessDenied.h"

#include <cerrno>

bool isAccessDenied(int errorNumber)
{
    return errorNumber == EACCES || errorNumber == EPERM;
}
