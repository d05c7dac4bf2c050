#pragma once

// Whether a failed file-system call was refused for lack of permission (EACCES or EPERM), as
// opposed to any other failure, such as a path that does not exist.
bool isAccessDenied(int errorNumber);
