#pragma once
// Screens are created on demand by name from a process-wide set of factories,
// each a static ScreenFactory_<T> object of the Part that owns the screen:
//
//   static ScreenFactory_<PanoCalibScreen> panodisplayFactory("panodisplay");

#include <string>
#include <vector>

class QWidget;
class Screen;

class ScreenFactory {
 public:
  explicit ScreenFactory(std::string name);
  ScreenFactory(const ScreenFactory&) = delete;
  ScreenFactory& operator=(const ScreenFactory&) = delete;

  // A new screen with `parent` (the container), or null.
  virtual Screen* create(QWidget* parent) = 0;
  virtual ~ScreenFactory();

  const std::string& name() const { return name_; }

  // Names of all factories in factory-set order (the set is ordered by the
  // factories' addresses).
  static std::vector<std::string> supportedNames();
  // The first non-null screen that a factory of `name` creates, or null.
  // Main thread only.
  static Screen* instantiate(const std::string& name, QWidget* parent);

 private:
  std::string name_;
};

template <class T>
class ScreenFactory_ : public ScreenFactory {
 public:
  using ScreenFactory::ScreenFactory;
  Screen* create(QWidget* parent) override { return new T(parent); }
};

// The name of the screen being created; empty outside a factory call.
const std::string& instantiationName();
