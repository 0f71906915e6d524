// The exception family of the last-directory file code; nothing else throws.
#pragma once

class my_exception {};
class file_error : public my_exception {};
class io_error : public file_error {};
class file_corruption : public file_error {};
class process_error : public my_exception {};
