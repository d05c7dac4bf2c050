#include "people/PeopleLibrary.h"

PeopleLibrary &PeopleLibrary::shared()
{
    static PeopleLibrary library;
    return library;
}
