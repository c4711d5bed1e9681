#pragma once

namespace gles {

class IGlesContext;

// Which OpenGL ES context has its desktop context current on the calling
// thread. The EGL make-current reports every change (null when the thread
// releases its context); host objects of a share group may only be deleted
// while a context of that group is current.
void setContextCurrentOnThisThread(IGlesContext* context);
IGlesContext* contextCurrentOnThisThread();

// False until the first report in this process: a process whose contexts
// are driven without EGL (unit tests of single contexts) never reports.
bool isCurrentContextTracked();

} // namespace gles
