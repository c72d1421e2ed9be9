// Python's entry into the tool: a CPython extension on the limited API
// (one build for every CPython from 3.8 on) around the tool's own run
// sequence, its in-memory conversion and its messages. It holds no
// conversion logic and no text of its own; qel2mid/__init__.py turns what
// it returns into Python's results and errors.
#define PY_SSIZE_T_CLEAN
#define Py_LIMITED_API 0x03080000
#include <Python.h>

#include <cstring>

#include "console.h"
#include "memory_convert.h"
#include "outcome.h"
#include "partial.h"
#include "run.h"
#include "stable_buffer.h"

namespace {

// The messages as one bytes object, names as given.
PyObject *Text_of(const Messages &messages)
{
    std::size_t size = 0;
    for (std::size_t k = 0; k < messages.count; ++k) {
        size += messages.pieces[k].size;
    }
    PyObject *text =
        PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    char *to = text != nullptr ? PyBytes_AsString(text) : nullptr;
    if (to == nullptr) {
        Py_XDECREF(text);
        return nullptr;
    }
    for (std::size_t k = 0; k < messages.count; ++k) {
        std::memcpy(to, messages.pieces[k].text, messages.pieces[k].size);
        to += messages.pieces[k].size;
    }
    return text;
}

// The bytes of any object of the buffer protocol, and a TypeError for
// anything else: a number is never taken for a size. A buffer that is not
// one run of bytes (a strided view) is made one first, by a copy.
int Bytes_of(PyObject *data, Stable_buffer &view)
{
    if (PyObject_GetBuffer(data, &view, Stable_buffer_simple) == 0) {
        return 0;
    }
    if (PyErr_ExceptionMatches(PyExc_BufferError) == 0) {
        return -1;
    }
    PyErr_Clear();
    PyObject *whole = PyMemoryView_FromObject(data);
    PyObject *copy = whole != nullptr
                         ? PyObject_CallMethod(whole, "tobytes", nullptr)
                         : nullptr;
    Py_XDECREF(whole);
    const int got = copy != nullptr
                        ? PyObject_GetBuffer(copy, &view, Stable_buffer_simple)
                        : -1;
    Py_XDECREF(copy);
    return got;
}

// convert(data) -> (midi, warned): the conversion in memory, as the page
// converts.
PyObject *Convert(PyObject *, PyObject *data)
{
    Stable_buffer view{};
    if (Bytes_of(data, view) != 0) {
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(view.len);
    // Only the object's allocation needs the interpreter's lock; its pages
    // are first touched by the copy, which runs without it.
    PyObject *midi = PyBytes_FromStringAndSize(
        nullptr, static_cast<Py_ssize_t>(Converted_size(size)));
    char *out = midi != nullptr ? PyBytes_AsString(midi) : nullptr;
    if (out == nullptr) {
        Py_XDECREF(midi);
        PyBuffer_Release(&view);
        return nullptr;
    }
    // The result is this call's own until it returns, the source's buffer
    // is held (a bytearray cannot be resized meanwhile), and the
    // conversion keeps no state, so other threads run meanwhile.
    PyThreadState *const state = PyEval_SaveThread();
    std::memcpy(out, view.buf, size);
    const Memory_conversion m = Convert_memory(out, size);
    PyEval_RestoreThread(state);
    PyBuffer_Release(&view);
    return Py_BuildValue("(NN)", midi,
                         PyBool_FromLong(m.result_cmp != Tag_match ? 1 : 0));
}

// Python's signal handlers, run when a signal interrupted the run's read
// or write and after each block; an exception that one raises (Ctrl+C's
// KeyboardInterrupt) stops the run, and convert_file raises it.
bool Run_signal_handlers(void *)
{
    return PyErr_CheckSignals() == 0;
}

// convert_file(source, dest) -> (ending, warned, message, errno): the
// tool's run on two names given as bytes, with the message of its ending
// alone (the warning is told apart by warned) and the errno of the call
// that failed, 0 for none. The run's copy block is the tool's one static
// block, so the run keeps the interpreter's lock: two threads never share
// it.
PyObject *Convert_file(PyObject *, PyObject *args)
{
    const char *source = nullptr;
    const char *dest = nullptr;
    if (PyArg_ParseTuple(args, "yy:convert_file", &source, &dest) == 0) {
        return nullptr;
    }
    const Signal_check check{Run_signal_handlers, nullptr};
    const Run_result result = Run(source, dest, Replace_existing, check);
    if (PyErr_Occurred() != nullptr) {
        return nullptr;
    }
    const Run_outcome ending{result.ending, false, source, dest};
    return Py_BuildValue("(iNNi)", static_cast<int>(result.ending),
                         PyBool_FromLong(result.warned ? 1 : 0),
                         Text_of(Compose_messages(ending)),
                         result.error_number);
}

// main(*names) -> status: the command, as the tool's main runs it, on the
// names given as bytes. Only python -m qel2mid calls it, in a process of
// its own, so it takes the signals over as the tool does: an interrupted
// run removes its partial destination and ends by the signal.
PyObject *Main(PyObject *, PyObject *args)
{
    const Py_ssize_t count = PyTuple_Size(args);
    const char *names[2] = {nullptr, nullptr};
    for (Py_ssize_t k = 0; k < count && k < 2; ++k) {
        names[k] = PyBytes_AsString(PyTuple_GetItem(args, k));
        if (names[k] == nullptr) {
            return nullptr;
        }
    }
    Open_console();
    Guard_interruptions();
    const Run_result result =
        count == 2 ? Run(names[0], names[1]) : Wrong_arguments();
    Say(result.messages, result.stream);
    return PyLong_FromLong(result.status);
}

PyMethodDef Methods[] = {{"convert", Convert, METH_O, nullptr},
                         {"convert_file", Convert_file, METH_VARARGS, nullptr},
                         {"main", Main, METH_VARARGS, nullptr},
                         {nullptr, nullptr, 0, nullptr}};

PyModuleDef Module = {PyModuleDef_HEAD_INIT,
                      "qel2mid._qel2mid",
                      nullptr,
                      -1,
                      Methods,
                      nullptr,
                      nullptr,
                      nullptr,
                      nullptr};

} // namespace

PyMODINIT_FUNC PyInit__qel2mid()
{
    PyObject *module = PyModule_Create(&Module);
    if (module == nullptr) {
        return nullptr;
    }
    // How a run can end, numbered as the core numbers its endings.
    const struct {
        const char *name;
        Run_ending ending;
    } endings[] = {{"ENDED_NOT_FOUND", Ended_not_found},
                   {"ENDED_SAME_FILE", Ended_same_file},
                   {"ENDED_NO_DESTINATION", Ended_no_destination},
                   {"ENDED_READ_FAILED", Ended_read_failed},
                   {"ENDED_WRITE_FAILED", Ended_write_failed},
                   {"ENDED_COMPLETE", Ended_complete}};
    for (const auto &e : endings) {
        if (PyModule_AddIntConstant(module, e.name, e.ending) != 0) {
            Py_DECREF(module);
            return nullptr;
        }
    }
    // The version that the project's one place for it names.
    if (PyModule_AddStringConstant(module, "VERSION", QEL2MID_VERSION) != 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
