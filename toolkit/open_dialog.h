#pragma once

#include <memory>
#include <string>

#include "toolkit/classes.h"

class TForm;

enum TOpenOption : unsigned { ofHideReadOnly = 1, ofEnableSizing = 2 };
using TOpenOptions = unsigned;

// The system's modal dialog for choosing a file to open. No title of its own; with the options
// above it does not demand that the chosen file exist.
class TOpenDialog : public TComponent {
 public:
  TOpenDialog(TForm* Owner, TOpenOptions options);
  ~TOpenDialog() override;

  // The types of file that the dialog offers, the first chosen at its start, in UTF-8 as
  // captions are: a name and its patterns for each, all parted by '|' ("Text files
  // (*.txt)|*.txt|All files (*.*)|*.*"), the patterns of one parted by ';', as Windows'
  // wildcards, where *.* is every file. Empty: every file, with no choice.
  std::string Filter;

  const std::string& InitialDir() const { return initial_dir_; }
  void SetInitialDir(const std::string& dir) { initial_dir_ = dir; }
  // The path last confirmed in the dialog; a cancel leaves it as it was.
  const std::string& FileName() const { return file_name_; }
  void SetFileName(const std::string& name) { file_name_ = name; }

  // Shows the dialog; true when the user confirmed a file name, which FileName() then holds.
  bool Execute();

  class Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  TForm* form_;
  TOpenOptions options_;
  std::string initial_dir_;
  std::string file_name_;
  std::unique_ptr<Impl> impl_;
};
