// The product's marks: the brand mark picture and the wordmark.

export interface BrandMarkProps {
  size?: number;
  opacity?: number;
}

// The mark "./sketch-mark.svg", decorative.
export function BrandMark({ size = 28, opacity = 1 }: BrandMarkProps) {
  return <img class="brand-mark" src="./sketch-mark.svg" alt="" aria-hidden="true" width={size} height={size} style={{ opacity: String(opacity) }} />;
}

// The product name. The outlined-lettering pictures of the wordmark are
// not part of the web root yet; until they are, the name is set in type.
export function BrandWordmark() {
  return (
    <span class="brand-wordmark" role="img" aria-label="Quilora Sketch">
      <span aria-hidden="true">
        Quilora <em>Sketch</em>
      </span>
    </span>
  );
}
