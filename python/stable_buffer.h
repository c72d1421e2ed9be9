// CPython's buffer protocol, as the limited API of CPython 3.11 declares
// it, for a module built on the limited API of 3.8, whose headers leave
// it out. The struct and the two functions are the same in every CPython
// since 3.3, which is why 3.11 could add them to the stable ABI as they
// stood; every CPython 3.8 or later exports both functions from the
// interpreter that loads the module. Windows alone resolves the stable
// ABI's names through python3.dll, which forwards these two from 3.11 on
// only, so a build there needs CPython 3.11 or later.
#ifndef QEL2MID_STABLE_BUFFER_H
#define QEL2MID_STABLE_BUFFER_H

#include <Python.h>

extern "C" {

struct Stable_buffer {
    void *buf;
    PyObject *obj;
    Py_ssize_t len;
    Py_ssize_t itemsize;
    int readonly;
    int ndim;
    char *format;
    Py_ssize_t *shape;
    Py_ssize_t *strides;
    Py_ssize_t *suboffsets;
    void *internal;
};

// A plain run of bytes: contiguous, of any item format, read-only or not.
constexpr int Stable_buffer_simple = 0;

PyAPI_FUNC(int)
    PyObject_GetBuffer(PyObject *obj, Stable_buffer *view, int flags);
PyAPI_FUNC(void) PyBuffer_Release(Stable_buffer *view);
}

#endif
