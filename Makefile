# Front door for the common tasks; CMake does the building.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
# CI treats warnings as errors.
ifeq ($(CI),true)
CMAKE_FLAGS += -DMATICE_WERROR=ON
endif

.PHONY: all build run test clean

all: build

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) --parallel

run: build
	./$(BUILD_DIR)/matice

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure

clean:
	rm -rf $(BUILD_DIR)
