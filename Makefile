# Front door for the common tasks; CMake does the building.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
# CI treats warnings as errors.
ifeq ($(CI),true)
CMAKE_FLAGS += -DMATICE_WERROR=ON
endif

.PHONY: all build run test bench clean

all: build

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) --parallel

run: build
	./$(BUILD_DIR)/matice

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure

# Whole-process timings against the reference, then the print path alone.
bench: build
	./$(BUILD_DIR)/bench/matice_bench ./$(BUILD_DIR)/matice ./$(BUILD_DIR)/bench/matice_reference 500
	@if [ -x ./$(BUILD_DIR)/bench/print_benchmark ]; then ./$(BUILD_DIR)/bench/print_benchmark; \
	else echo "print_benchmark not built: Google Benchmark (libbenchmark-dev) is missing"; fi

clean:
	rm -rf $(BUILD_DIR)
