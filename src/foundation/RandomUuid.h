#pragma once

#include <QUuid>

namespace penwick {

// A random (version 4) UUID from the kernel's random source, which is read a few kilobytes at a
// time. QUuid::createUuid asks that source once for every id, which costs microseconds each where
// it is the processor's RDRAND behind a hypervisor. A forked child never reuses its parent's bytes.
// Safe from any thread.
QUuid randomUuid();

} // namespace penwick
