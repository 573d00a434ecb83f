; the converter gets no monitor
