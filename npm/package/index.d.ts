/** A converted file, and whether the tool would have warned about it. */
export interface Conversion {
  /** The Standard MIDI File. */
  midi: Uint8Array;
  /**
   * True when the source did not begin with `ABhd`: the tool then prints
   * ` This file is not QEL file.` and converts all the same.
   */
  warned: boolean;
}

/** Converts a whole Qel file held in memory, exactly as the tool does. */
export function convert(source: Uint8Array): Promise<Conversion>;

/** A stream that converts a Qel file of any size in constant memory. */
export type Converter = TransformStream<Uint8Array, Uint8Array> & {
  /**
   * Settles once the header has been seen (or the stream ends before
   * four bytes): true when the tool would have warned. Rejects when the
   * stream fails first.
   */
  readonly warned: Promise<boolean>;
};

/** A new converting stream; chunks may be split anywhere, tags included. */
export function createConverter(): Converter;
