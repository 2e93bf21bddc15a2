/*
 * Closes the held descriptor when the OpenFile is destroyed; a negative descriptor is left alone.
 */
#include "openfile.h"

#include <unistd.h>

namespace tamso::service {

OpenFile::~OpenFile() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace tamso::service
